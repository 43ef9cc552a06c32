// Where the help file is looked for, and how its topic file and table of
// contents are read; the mail link of the about box.

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "help/contents_file.h"
#include "help/help_file.h"
#include "help/popup_topics.h"
#include "maker_links.h"
#include "support/files.h"

namespace {

TEST(HelpFile, BesideTheProgramWithItsExtensionReplaced)
{
    // Only the part after the last dot of the file name is replaced. The dot in the folder
    // "pixel.press" does not count, so ".chm" is appended there, and "Pixel.press.exe" loses just
    // ".exe".
    const struct {
        QString program;
        QString help;
    } cases[] = {
        {QStringLiteral("/usr/bin/Pixelpress"), QStringLiteral("/usr/bin/Pixelpress.chm")},
        {QStringLiteral("/opt/pixel.press/Pixelpress"), QStringLiteral("/opt/pixel.press/Pixelpress.chm")},
        {QStringLiteral("/home/ann/Pixelpress.bin"), QStringLiteral("/home/ann/Pixelpress.chm")},
        {QStringLiteral("/home/ann/Pixel.press.exe"), QStringLiteral("/home/ann/Pixel.press.chm")},
    };
    for (const auto& test : cases)
        EXPECT_EQ(HelpFileBesideProgram(test.program), test.help) << test.program.toStdString();
}

TEST(HelpFile, FoundBesideTheProgramElseInTheInstallationsDataFolder)
{
    // A small installation with bin and share/pixelpress side by side. The program file itself is
    // never created, as its path is enough for the search. The steps below build on each other: no
    // help file, then the installed one, then both.
    QTemporaryDir prefix;
    const QString bin = prefix.filePath(QStringLiteral("bin"));
    const QString data = prefix.filePath(QStringLiteral("share/pixelpress"));
    ASSERT_TRUE(QDir().mkpath(bin) && QDir().mkpath(data));
    const QString program = bin + QStringLiteral("/Pixelpress");

    // Neither: the place beside the program, where nothing is.
    EXPECT_EQ(FindHelpFile(program), bin + QStringLiteral("/Pixelpress.chm"));
    // Installed.
    ASSERT_TRUE(WriteText(data + QStringLiteral("/Pixelpress.chm"), "installed"));
    // Compared as text, so the result must be the plain path, without "bin/.." in it.
    EXPECT_EQ(FindHelpFile(program), data + QStringLiteral("/Pixelpress.chm"));
    // Beside the program comes first.
    ASSERT_TRUE(WriteText(bin + QStringLiteral("/Pixelpress.chm"), "beside"));
    EXPECT_EQ(FindHelpFile(program), bin + QStringLiteral("/Pixelpress.chm"));
}

TEST(PopupTopics, EntriesByNumber)
{
    // The line ends are mixed on purpose of the cases: CRLF first, then LF, and a last line with
    // no end at all.
    const QByteArray file = "; comments and lines before the first entry are not read\r\n"
                            ".topic 100\r\n"
                            "The address:\r\n"
                            "  a web page.\r\n"
                            "\r\n"
                            "A second paragraph.\r\n"
                            "\r\n"
                            ".topic IDH_NAMED\r\n"
                            "Named by a symbol.\r\n"
                            ".topic 101\n"
                            "File.\n"
                            ".topic 102\n"
                            ".TOPIC 103\n"
                            "Upper case.";
    const QMap<int, QString> topics = ParsePopupTopics(file);
    const QMap<int, QString> expected{
        {100, QStringLiteral("The address: a web page.\n\nA second paragraph.")},
        {101, QStringLiteral("File.")},
        {102, QString()},
        {103, QStringLiteral("Upper case.")},
    };
    // Lines of a paragraph are joined by one blank and lose their indent; an empty line between
    // paragraphs becomes a paragraph break, one at the end adds nothing. IDH_NAMED is no number,
    // so its text is dropped and not added to entry 100. Entry 102 has no text but is still in the
    // map.
    EXPECT_EQ(topics, expected);
    EXPECT_TRUE(ParsePopupTopics(QByteArray()).isEmpty());
    // ".topicx" must not pass for ".topic", so the file has no entry and the text after it belongs
    // to none.
    EXPECT_TRUE(ParsePopupTopics("\x01\x02garbage\xff\n.topicx 5\nno entry").isEmpty());
}

// Flattened: each entry as its depth in dots, its name and its page.
QStringList Flatten(const std::vector<ContentsEntry>& entries, int depth = 0)
{
    QStringList lines;
    for (const ContentsEntry& entry : entries) {
        // A parent comes before its children, so the order of the lines is that of the file.
        // "Deep" at depth 2 becomes "..Deep=deep.html"; an entry without a page ends in "=".
        lines << QString(depth, u'.') + entry.name + u'=' + entry.local;
        lines << Flatten(entry.children, depth + 1);
    }
    return lines;
}

TEST(ContentsFile, NestedListsOfSitemapObjects)
{
    // The tags vary in case and in quoting, with one value unquoted and one holding an entity. The
    // first object is of another type, so its name "x" must not become an entry.
    const QByteArray sitemap = R"(<HTML><BODY><OBJECT type="text/site properties"><param name="Name" value="x"></OBJECT>
<UL>
 <LI><OBJECT type="text/sitemap"><param name="Name" value="Start"><param name="Local" value="index.html"></OBJECT>
 <LI><object TYPE='text/sitemap'><PARAM NAME=Name VALUE="Window &amp; controls"><param name="Local" value="window.html"></object>
 <UL>
  <LI><OBJECT type="text/sitemap"><param name="Name" value="Address"><param name="Local" value="window.html#address"></OBJECT>
  <UL><LI><OBJECT type="text/sitemap"><param name="Name" value="Deep"><param name="Local" value="deep.html"></OBJECT></UL>
  <LI><OBJECT type="text/sitemap"><param name="Name" value="Print"><param name="Local" value="window.html#print"></OBJECT>
 </UL>
 <LI><OBJECT type="text/sitemap"><param name="Name" value="Pixcli"><param name="Local" value="pixcli.html"></OBJECT>
</UL></BODY></HTML>)";
    // A list that follows an entry holds its children: the one after "Window & controls" gives
    // Address and Print one dot, the one after Address gives Deep two. Closing a list goes back to
    // the level above, where Pixcli stands.
    EXPECT_EQ(Flatten(ParseContentsFile(sitemap)),
              (QStringList{QStringLiteral("Start=index.html"), QStringLiteral("Window & controls=window.html"),
                           QStringLiteral(".Address=window.html#address"), QStringLiteral("..Deep=deep.html"),
                           QStringLiteral(".Print=window.html#print"), QStringLiteral("Pixcli=pixcli.html")}));
    // Unclosed and stray tags lose nothing that was read.
    EXPECT_EQ(Flatten(ParseContentsFile("</UL></UL><UL><LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" "
                                        "value=\"A\"></OBJECT><UL><UL>")),
              QStringList{QStringLiteral("A=")});
    EXPECT_TRUE(ParseContentsFile("not a sitemap at all").empty());
}

TEST(MailLink, FollowsRfc6068)
{
    // Compared in encoded form, because a decoded URL would not show which characters were
    // escaped.
    EXPECT_EQ(MailLink(QStringLiteral("support@example.com"), QStringLiteral("Pixelpress")).toEncoded(),
              QByteArray("mailto:support@example.com?subject=Pixelpress"));
    // What would end the address or the header, and what is not ASCII, is
    // percent-encoded; a blank as %20, never "+".
    EXPECT_EQ(MailLink(QStringLiteral("a%b?c#d&e/f@example.com"), QStringLiteral("Größe & Preis? #1+2")).toEncoded(),
              QByteArray(
                  "mailto:a%25b%3Fc%23d%26e%2Ff@example.com?subject=Gr%C3%B6%C3%9Fe%20%26%20Preis%3F%20%231%2B2"));
}

}  // namespace
