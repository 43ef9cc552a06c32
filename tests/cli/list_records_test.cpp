// The pieces of a list run's own records: a worker's share of the list, the
// list of failed lines, the contact sheet's page and its previews.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>

#include "options/argument_splitter.h"
#include "list/contact_sheet.h"
#include "options/failed_list.h"
#include "options/command_line_reader.h"
#include "options/option_table.h"
#include "options/list_shard.h"

namespace {

TEST(CliListShard, ReadsOnlyKOfN)
{
    // An empty shard means that the text must be refused. Leading zeros are accepted and read as
    // decimal, so 007/10 is share 7 of 10, while signs, spaces and fractions are not. The last
    // row's count is too large for a 32-bit int.
    const struct {
        const char* text;
        std::optional<std::pair<int, int>> shard;
    } cases[] = {
        {"1/1", std::pair{1, 1}},
        {"2/3", std::pair{2, 3}},
        {"3/3", std::pair{3, 3}},
        {"007/10", std::pair{7, 10}},
        {"0/3", {}},
        {"4/3", {}},
        {"-1/3", {}},
        {"1/0", {}},
        {"1/", {}},
        {"/3", {}},
        {"1", {}},
        {"1/2/3", {}},
        {"a/b", {}},
        {" 1/2", {}},
        {"1/2 ", {}},
        {"+1/2", {}},
        {"$1/2", {}},
        {"1.0/2", {}},
        {"1/9999999999", {}},
    };
    for (const auto& c : cases) {
        const std::optional<ListShard> shard = ParseListShard(QString::fromLatin1(c.text));
        // The test stops here on a mismatch, because the lines below read c.shard, which may be
        // empty.
        ASSERT_EQ(shard.has_value(), c.shard.has_value()) << c.text;
        if (shard) {
            EXPECT_EQ(shard->share, c.shard->first) << c.text;
            EXPECT_EQ(shard->count, c.shard->second) << c.text;
        }
    }
}

// N shares of the same numbers take every one exactly once.
TEST(CliListShard, SharesCoverEveryLineOnce)
{
    // With 5 shares and 40 lines, each share count is tried over several full rounds, including
    // counts that do not divide 40.
    for (int count = 1; count <= 5; ++count)
        for (int line = 1; line <= 40; ++line) {
            // Takes() adds 1 for a share that claims the line. A sum of 0 would mean a page nobody
            // captures, and 2 a page captured twice.
            int takers = 0;
            for (int share = 1; share <= count; ++share)
                takers += ListShard{share, count}.Takes(line);
            EXPECT_EQ(takers, 1) << "line " << line << " of " << count << " shares";
        }
    EXPECT_TRUE((ListShard{1, 3}.Takes(1)));
    EXPECT_TRUE((ListShard{1, 3}.Takes(4)));
    EXPECT_TRUE((ListShard{3, 3}.Takes(3)));
    EXPECT_FALSE((ListShard{2, 3}.Takes(3)));
}

// The C locale and the fixed path keep the readings independent of the settings of the machine
// that runs the tests.
CommandLineReading Read(const QStringList& arguments)
{
    return ReadCommandLine(arguments, QLocale::c(), QStringLiteral("/tmp"));
}

TEST(CliListOptions, ShardReportAndFailedList)
{
    // The upper-case /SHARD shows that option names match whatever their case.
    const CommandLineReading read = Read({"/l=pages.txt", "/SHARD=2/3", "/report=run.html", "/failed=again.txt"});
    ASSERT_TRUE(std::holds_alternative<ReadList>(read));
    const ListOptions& options = std::get<ReadList>(read).list;
    ASSERT_TRUE(options.shard.has_value());
    EXPECT_EQ(options.shard->share, 2);
    EXPECT_EQ(options.shard->count, 3);
    EXPECT_EQ(options.reportFile, "run.html");
    EXPECT_EQ(options.failedFile, "again.txt");

    // An option given with an empty value counts as not given here: /report= leaves the file name
    // empty, unlike /shard= below, which is an error.
    const ListOptions plain = std::get<ReadList>(Read({"/l=pages.txt", "/report="})).list;
    EXPECT_FALSE(plain.shard.has_value());
    EXPECT_TRUE(plain.reportFile.isEmpty());

    // An empty share would take the whole list in each of N workers.
    for (const char* shard : {"/shard=0/2", "/shard=3/2", "/shard=two", "/shard=1/2/", "/shard=", "/SHARD="}) {
        const CommandLineReading failed = Read({"/l=-", shard});
        ASSERT_TRUE(std::holds_alternative<FailedCheck>(failed)) << shard;
        EXPECT_EQ(std::get<FailedCheck>(failed).message,
                  "Share \"/shard\" must be K/N, two whole numbers with K from 1 to N!");
    }
    // A run of one page ignores them, as every option it does not know.
    EXPECT_TRUE(std::holds_alternative<ReadJob>(Read({"/u=a.html", "/shard=0/0", "/report=r.html"})));

    // The value's double quote cannot be written inside a quoted argument, so the command line is
    // refused at the start rather than when the failed list is due to be written.
    const CommandLineReading unwritable = Read({"/l=-", "/failed=f.txt", "/dt=a\"b"});
    ASSERT_TRUE(std::holds_alternative<FailedCheck>(unwritable));
    EXPECT_EQ(std::get<FailedCheck>(unwritable).message,
              "The option \"/dt=a\"b\" cannot stand in a line of the failed list \"/failed\": it holds a double "
              "quote or a line break!");
}

// Joined arguments split into the same arguments again.
TEST(CliListLine, JoinedArgumentsSplitTheSame)
{
    // The rows hold what makes quoting necessary: a space, a tab and an argument with no
    // characters, which would vanish if it were not written as a pair of quotes. The last row
    // joins no arguments at all and must still give a line, not a failure.
    const QStringList cases[] = {
        {"/u=a.html", "/i=a.png"},
        {"/i=my pictures/a.png", "/c"},
        {"/dt=date\ttime", "", "/bc=red"},
        {"/u=http://h/?a=1&b=%20", "/i=é.png"},
        {},
    };
    for (const QStringList& arguments : cases) {
        const std::optional<QString> line = JoinArguments(arguments);
        ASSERT_TRUE(line.has_value()) << arguments.join(u'|').toStdString();
        EXPECT_EQ(SplitArguments(*line), arguments) << line->toStdString();
    }
    // The splitter drops quotes and has no escape for them, and a line break would end the line
    // early, so such arguments have no written form and joining gives no value.
    for (const char* argument : {"/dt=\"", "/u=a\nb", "/u=a\rb"})
        EXPECT_FALSE(JoinArguments({QString::fromLatin1(argument)}).has_value()) << argument;
}

// A failed line re-run alone reads as it read in the run: its own options
// first, then every page default of the command line, none of the run's.
TEST(CliFailedList, LinesAsTheyStoodWithTheDefaultsFoldedIn)
{
    QString failing;
    const std::optional<QString> defaults = FoldedDefaults({"/l=pages.txt", "/J=3", "/bc=yellow", "/report=r.html",
                                                            "/dt=date time", "/FAILED=f.txt", "/shard=1/2",
                                                            "/cdp=http://127.0.0.1:9222", "/tc"},
                                                           failing);
    ASSERT_TRUE(defaults.has_value());
    // The folded text begins with a space so that it can be appended directly to a line. The
    // options of the run itself, such as /J=3 and /FAILED=f.txt, are left out whatever their case,
    // and the value with a space is quoted.
    EXPECT_EQ(*defaults, " /bc=yellow \"/dt=date time\" /tc");
    // With no page defaults there is not even the leading space, so lines would be written
    // unchanged.
    EXPECT_EQ(*FoldedDefaults({"/l=-"}, failing), "");

    QTemporaryDir dir;
    const QString path = dir.filePath("failed.txt");
    TFailedList list(path, *defaults);

    // An old file stays until the run writes the list; a run without
    // failures leaves none.
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("/u=old\n");
    old.close();
    EXPECT_TRUE(QFile::exists(path));
    ASSERT_TRUE(list.Write());
    EXPECT_FALSE(QFile::exists(path));

    list.Add(9, "/u=b.html   /bc=red");
    // The quote before /i= is left open on purpose. It has to be closed before the defaults are
    // appended, or they would become part of the image's file name.
    list.Add(2, "  /u=a.html \"/i=a b.png");
    const Result<void> written = list.Write();
    ASSERT_TRUE(written) << written.FailureText().toStdString();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    // Two lines, plus the empty piece that split() leaves after the last line break.
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], "  /u=a.html \"/i=a b.png\" /bc=yellow \"/dt=date time\" /tc");
    EXPECT_EQ(lines[1], "/u=b.html   /bc=red /bc=yellow \"/dt=date time\" /tc");
    EXPECT_EQ(lines[2], "");
    // Reading the written line back shows that closing the quote kept the file name and the
    // defaults apart.
    EXPECT_EQ(SplitArguments(QString::fromUtf8(lines[0])),
              (QStringList{"/u=a.html", "/i=a b.png", "/bc=yellow", "/dt=date time", "/tc"}));
}

TEST(CliContactSheet, PreviewIsTheTopOfThePictureAtMost400Wide)
{
    // An odd-sized page, red at its top, blue below the first screen.
    QImage page(1917, 6001, QImage::Format_RGB16);
    page.fill(Qt::blue);
    // The temporary painter is destroyed at the end of this statement, so the painting is finished
    // before the preview is made. The red area is 1437 rows high: three quarters of 1917 is
    // 1437.75, cut to a whole number.
    QPainter(&page).fillRect(0, 0, 1917, 1437, Qt::red);
    const QImage preview = MakePreview(page);
    // Scaling 1917 x 1437 to a width of 400 gives a height of 299.8, which is cut to 299.
    EXPECT_EQ(preview.size(), QSize(400, 299));
    EXPECT_EQ(preview.pixelColor(200, 150).red(), 255);
    // Row 298 is the last one of the preview. Any blue in it would mean that rows from below the
    // cut were blended in while scaling.
    EXPECT_EQ(preview.pixelColor(200, 298).blue(), 0);

    // Small pictures are not enlarged, so 200 x 54 stays as it is. A tall one is cut to three
    // quarters of its width: 96 wide gives 72 high. The height never falls to 0: 5000 x 1 would
    // scale to 0.08 rows and still gets one.
    const struct {
        QSize picture;
        QSize preview;
    } cases[] = {
        {{1920, 1080}, {400, 225}}, {{200, 54}, {200, 54}}, {{96, 4000}, {96, 72}},
        {{5000, 1}, {400, 1}},      {{1, 1}, {1, 1}},
    };
    for (const auto& c : cases) {
        QImage picture(c.picture, QImage::Format_RGB888);
        picture.fill(Qt::white);
        EXPECT_EQ(MakePreview(picture).size(), c.preview) << c.picture.width() << "x" << c.picture.height();
    }
    EXPECT_TRUE(MakePreview(QImage()).isNull());
}

// What a page shows can never become markup; links are relative and encoded.
TEST(CliContactSheet, TextsEscapedAndLinksRelative)
{
    QTemporaryDir dir;
    SheetContents contents;
    contents.listName = "<b>list</b>";
    contents.state = SheetState::Stopped;
    contents.stoppedBy = "SIGTERM";
    SheetCard good;
    good.report = {3,
                   "http://h/?a=<script>alert(1)</script>&b=\"",
                   dir.filePath("shots/my page#1.png"),
                   {},
                   PageOutcome::Captured,
                   {},
                   1500,
                   {}};
    good.pixels = {1920, 1080};
    good.bytes = 2048;
    good.previewFile = "line-3.jpg";
    SheetCard bad;
    // This picture lies outside the sheet's folder, so its link has to climb out of it with a
    // relative path; the check for dir.path() below would catch an absolute one.
    bad.report = {5,
                  "http://h/bad",
                  dir.filePath("../elsewhere/bad.png"),
                  {},
                  PageOutcome::Failed,
                  "Unable to <retrieve> \"data\"",
                  20,
                  {}};
    contents.cards = {{5, bad}, {3, good}};

    const QString html = ContactSheetHtml(contents, dir.path(), "run report_files");
    EXPECT_FALSE(html.contains("<script>alert")) << html.toStdString();
    EXPECT_TRUE(html.contains("a=&lt;script&gt;alert(1)&lt;/script&gt;&amp;b=&quot;"));
    EXPECT_TRUE(html.contains("&lt;b&gt;list&lt;/b&gt;"));
    EXPECT_TRUE(html.contains("failed: Unable to &lt;retrieve&gt; &quot;data&quot;"));
    // An unencoded # would start a fragment, and the browser would look for a file named "my
    // page".
    EXPECT_TRUE(html.contains("href=\"shots/my%20page%231.png\"")) << html.toStdString();
    EXPECT_TRUE(html.contains("src=\"run%20report_files/line-3.jpg\""));
    EXPECT_TRUE(html.contains("stopped by SIGTERM"));
    EXPECT_FALSE(html.contains(dir.path())) << "no absolute path";
    EXPECT_FALSE(html.contains("http-equiv=\"refresh\"")) << "a sheet that has ended stays still";
    EXPECT_LT(html.indexOf("id=\"line-3\""), html.indexOf("id=\"line-5\"")) << "cards in list order";
    // The sheet must load and link nothing from elsewhere. The pages' http addresses may appear as
    // text but not as links.
    for (const char* external : {"src=\"http", "href=\"http", "@import", "url("})
        EXPECT_FALSE(html.contains(external)) << external;
    // The totals come from the cards: one captured and one failed make two pages.
    EXPECT_TRUE(html.contains("<b id=\"pages\">2</b>"));
    EXPECT_TRUE(html.contains("<b id=\"succeeded\">1</b>"));
    EXPECT_TRUE(html.contains("<b id=\"failed\">1</b>"));

    // A sheet of a run still going reloads itself, so that new cards show up.
    contents.state = SheetState::Running;
    EXPECT_TRUE(ContactSheetHtml(contents, dir.path(), "f").contains("http-equiv=\"refresh\""));
}

}  // namespace
