// What a list run keeps beside its JSON lines when asked: the contact sheet
// of the run ("/report"), the failed lines to run again ("/failed"), and one
// worker's share of a list ("/shard").

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUrl>

#include <csignal>
#include <map>
#include <set>

#include "browser/devtools/devtools_connection.h"
#include "browser/devtools/devtools_endpoint.h"
#include "browser/devtools/websocket_transport.h"
#include "cli/e2e/list_reports.h"
#include "cli/e2e/pixcli_run.h"
#include "support/decoders.h"
#include "support/picture_compare.h"
#include "support/remote_engine.h"
#include "support/wait_until.h"

namespace {

QByteArray FilledPage(const char* colour)
{
    return "<!doctype html><body style='margin:0;background:" + QByteArray(colour) + "'>";
}

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList Lines(const QString& path)
{
    return QString::fromUtf8(ReadAll(path)).split(u'\n', Qt::SkipEmptyParts);
}

// One card of a contact sheet, as its page holds it.
struct Card {
    QString outcome;
    QString address;
    QString text;  // the card's markup
    QString preview;  // the preview's link, empty when it has none
};

// The cards of a contact sheet by their line.
std::map<int, Card> Cards(const QString& html)
{
    std::map<int, Card> cards;
    static const QRegularExpression card(
        R"re(<article class="card (\w+)" data-outcome="\w+" data-address="([^"]*)" id="line-(\d+)">(.*?)</article>)re",
        QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression preview(R"re(<img src="([^"]+)")re");
    for (auto match = card.globalMatch(html); match.hasNext();) {
        const QRegularExpressionMatch m = match.next();
        const QRegularExpressionMatch image = preview.match(m.captured(4));
        cards[m.captured(3).toInt()] = {m.captured(1), m.captured(2), m.captured(4),
                                        image.hasMatch() ? image.captured(1) : QString()};
    }
    return cards;
}

// The share of pixels in the picture near the colour.
double ShareOf(const QImage& picture, QColor colour)
{
    qint64 near = 0;
    for (int y = 0; y < picture.height(); y += 2)
        for (int x = 0; x < picture.width(); x += 2)
            near += Near(picture.pixel(x, y), colour.rgb(), 24);
    return double(near) / (double(picture.width() / 2 + 1) * (picture.height() / 2 + 1));
}

class PixcliListRecords : public PixcliEndToEnd {
protected:
    QString WriteList(const QStringList& lines) { return WriteListFile(dir_.path(), lines); }

    // Five pages with failures mixed in: two good ones, a page that is not
    // found, a server that refuses, a line that fails its checks.
    QStringList MixedList()
    {
        server_.Serve("/red.html", FilledPage("#ff0000"));
        server_.Serve("/blue.html", FilledPage("#0000ff"));
        server_.Serve("/gone.html", "<p>gone</p>", "text/html", 404);
        closed_ = QStringLiteral("http://127.0.0.1:%1/page.html").arg(TestHttpServer::ClosedPort());
        return {
            "/u=" + server_.Url("/red.html") + " /i=" + Out("shots/red.png"),
            "",
            "/u=" + server_.Url("/gone.html") + " \"/i=" + Out("shots/gone page.png") + "\" /fc=red",
            "/u=" + server_.Url("/blue.html") + " /i=" + Out("shots/blue.png") + " /t=" + Out("shots/blue_t.png")
                + " /w=96",
            "/u=" + closed_ + " /i=" + Out("shots/closed.png"),
            "/u=" + server_.Url("/red.html") + " /i=" + Out("shots/bad.png") + " /w=abc",
        };
    }

    QString closed_;
};

// A run with failures mixed in: the sheet names every page with its
// outcome, every preview it links exists as a small JPEG made from the
// picture, and the failed list holds the failed lines as they stood, the
// command line's defaults folded in.
TEST_F(PixcliListRecords, SheetAndFailedListOfARunWithFailures)
{
    QDir().mkpath(Out("shots"));
    QDir().mkpath(Out("sheet"));
    const QStringList lines = MixedList();
    const QString list = WriteList(lines);
    const QString sheet = Out("sheet/run.html");
    const QString failed = Out("failed.txt");
    const PixcliOutcome run = Run({"/l=" + list, "/j=2", "/bc=yellow", "/report=" + sheet, "/failed=" + failed});
    EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
    const std::map<int, QJsonObject> reports = ListReports(run);
    ASSERT_EQ(reports.size(), 5u) << run.out.toStdString();

    const QString html = QString::fromUtf8(ReadAll(sheet));
    const std::map<int, Card> cards = Cards(html);
    ASSERT_EQ(cards.size(), 5u) << html.toStdString();
    for (const auto& [line, report] : reports) {
        SCOPED_TRACE("line " + std::to_string(line));
        ASSERT_EQ(cards.count(line), 1u);
        const Card& card = cards.at(line);
        EXPECT_EQ(card.outcome, report.value("outcome").toString());
        EXPECT_EQ(card.address, report.value("address").toString().toHtmlEscaped());
        if (!report.value("error").isNull()) {
            EXPECT_TRUE(card.text.contains(report.value("error").toString().toHtmlEscaped()))
                << card.text.toStdString();
        }
        // Every page that wrote a picture (the message image of a failure
        // too) has its preview; a line that failed its checks has none.
        if (report.value("outcome").toString() == "unusable") {
            EXPECT_TRUE(card.preview.isEmpty());
            continue;
        }
        ASSERT_FALSE(card.preview.isEmpty()) << card.text.toStdString();
        EXPECT_FALSE(card.preview.startsWith('/')) << "relative";
        const QString preview = Out("sheet/") + QUrl::fromPercentEncoding(card.preview.toUtf8());
        EXPECT_EQ(Identify(preview), "JPEG 400x225");
    }
    EXPECT_EQ(cards.at(1).outcome, "captured");
    EXPECT_EQ(cards.at(4).outcome, "captured") << run.out.toStdString();
    EXPECT_EQ(cards.at(3).outcome, "failed");
    EXPECT_EQ(cards.at(6).outcome, "unusable");
    // Links relative to the sheet's folder, encoded.
    EXPECT_TRUE(cards.at(1).text.contains("href=\"../shots/red.png\"")) << cards.at(1).text.toStdString();
    EXPECT_TRUE(cards.at(3).text.contains("href=\"../shots/gone%20page.png\"")) << cards.at(3).text.toStdString();
    EXPECT_TRUE(cards.at(1).text.contains("1920 × 1080 px"));
    EXPECT_TRUE(cards.at(1).text.contains(
        QStringLiteral("%1 KB").arg(double(QFileInfo(Out("shots/red.png")).size()) / 1024, 0, 'f', 1)));
    EXPECT_TRUE(html.contains("<b id=\"pages\">5</b>"));
    EXPECT_TRUE(html.contains("<b id=\"succeeded\">2</b>"));
    EXPECT_TRUE(html.contains("<b id=\"failed\">3</b>"));
    EXPECT_TRUE(html.contains("the run is complete"));
    EXPECT_FALSE(html.contains(dir_.path())) << "no absolute path";

    // The previews are the pictures themselves, made small: the red page,
    // the blue one, and the yellow message image of the page not found.
    const auto previewOf = [&](int line) {
        return DecodeIndependently(Out("sheet/") + QUrl::fromPercentEncoding(cards.at(line).preview.toUtf8()));
    };
    EXPECT_GT(ShareOf(previewOf(1), Qt::red), 0.99);
    EXPECT_GT(ShareOf(previewOf(4), Qt::blue), 0.99);
    EXPECT_GT(ShareOf(previewOf(3), Qt::yellow), 0.8);

    // The failed lines, in list order, as they stood, with the defaults.
    EXPECT_EQ(Lines(failed),
              (QStringList{lines[2] + " /bc=yellow", lines[4] + " /bc=yellow", lines[5] + " /bc=yellow"}));
}

// The failed list run again runs exactly the failed pages, with the options
// they had; what fails again is the next failed list, and a run without
// failures removes it, so a script can loop while it exists.
TEST_F(PixcliListRecords, FailedListRunsExactlyTheFailedPagesAgain)
{
    QDir().mkpath(Out("shots"));
    const QStringList lines = MixedList();
    const QString failed = Out("failed.txt");
    const PixcliOutcome first = Run({"/l=" + WriteList(lines), "/bc=yellow", "/failed=" + failed});
    EXPECT_EQ(first.exitCode, 1);
    ASSERT_EQ(Lines(failed).size(), 3);

    // The page is found now; the server still refuses.
    server_.Serve("/gone.html", FilledPage("#00ff00"));
    QFile::remove(Out("shots/closed.png"));
    const QString again = Out("again.txt");
    const PixcliOutcome second = Run({"/l=" + failed, "/failed=" + again});
    EXPECT_EQ(second.exitCode, 1);
    const std::map<int, QJsonObject> reports = ListReports(second);
    ASSERT_EQ(reports.size(), 3u) << second.out.toStdString();
    EXPECT_EQ(reports.at(1).value("address").toString(), server_.Url("/gone.html"));
    EXPECT_EQ(reports.at(1).value("outcome").toString(), "captured");
    EXPECT_EQ(reports.at(2).value("address").toString(), closed_);
    EXPECT_EQ(reports.at(2).value("outcome").toString(), "failed");
    EXPECT_EQ(reports.at(3).value("outcome").toString(), "unusable");
    EXPECT_EQ(server_.RequestCount("/red.html"), 1) << "only the first run loaded the good page";
    EXPECT_EQ(server_.RequestCount("/blue.html"), 1);
    // The defaults came along: the refused page's message image is yellow.
    EXPECT_TRUE(Near(DecodeIndependently(Out("shots/closed.png")).pixelColor(0, 0), QColor(Qt::yellow)));
    EXPECT_EQ(Lines(again), (QStringList{Lines(failed)[1], Lines(failed)[2]}));

    // Nothing fails: the old failed list goes.
    const PixcliOutcome third = Run({"/l=" + WriteList({lines[0]}), "/failed=" + again});
    EXPECT_EQ(third.exitCode, 0) << third.err.toStdString();
    EXPECT_FALSE(QFile::exists(again));
}

// Workers given the same list and K = 1..N capture every page exactly once.
TEST_F(PixcliListRecords, SharesCoverTheListExactlyOnce)
{
    QStringList lines;
    for (int page = 1; page <= 7; ++page) {
        const QString path = QStringLiteral("/p%1.html").arg(page);
        server_.Serve(path, FilledPage("#ffffff"));
        lines << "/u=" + server_.Url(path) + " /i=" + Out(QStringLiteral("p%1.png").arg(page));
        if (page == 3)
            lines << "   ";
    }
    const QString list = WriteList(lines);
    for (const int count : {2, 3}) {
        SCOPED_TRACE(std::to_string(count) + " shares");
        std::multiset<QString> addresses;
        std::set<int> lineNumbers;
        for (int share = 1; share <= count; ++share) {
            const PixcliOutcome run = Run({"/l=" + list, QStringLiteral("/shard=%1/%2").arg(share).arg(count)});
            EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
            for (const auto& [line, report] : ListReports(run)) {
                EXPECT_EQ((line - 1) % count, share - 1) << "line " << line;
                addresses.insert(report.value("address").toString());
                lineNumbers.insert(line);
            }
        }
        EXPECT_EQ(addresses.size(), 7u);
        EXPECT_EQ(std::set<QString>(addresses.begin(), addresses.end()).size(), 7u) << "each page once";
        EXPECT_EQ(lineNumbers, (std::set<int>{1, 2, 3, 5, 6, 7, 8}));
    }
}

// A bad share, report or failed list is a command-line error: exit code 2,
// nothing loaded.
TEST_F(PixcliListRecords, UnusableOptionsEndWithExitCode2)
{
    server_.Serve("/red.html", FilledPage("#ff0000"));
    const QString list = WriteList({"/u=" + server_.Url("/red.html") + " /i=" + Out("red.png")});
    const struct {
        QStringList arguments;
        QString message;
    } cases[] = {
        {{"/l=" + list, "/shard=0/2"}, "Share \"/shard\" must be K/N, two whole numbers with K from 1 to N!"},
        {{"/l=" + list, "/shard=3/2"}, "Share \"/shard\" must be K/N, two whole numbers with K from 1 to N!"},
        {{"/l=" + list, "/shard=half"}, "Share \"/shard\" must be K/N, two whole numbers with K from 1 to N!"},
        {{"/l=" + list, "/report=" + Out("no/such/folder/run.html")},
         "Cannot make the folder \"" + Out("no/such/folder/run_files") + "\" for the contact sheet's previews!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const PixcliOutcome run = Run(c.arguments);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.out, QString());
        EXPECT_EQ(run.err, "Pixcli: " + c.message + "\n");
    }
    EXPECT_TRUE(server_.Requests().isEmpty());
}

// SIGTERM while pages still load: the run ends at once, and the sheet and
// the failed list it leaves are whole and say what was done.
TEST_F(PixcliListRecords, StoppedRunLeavesCompleteRecords)
{
    server_.Serve("/red.html", FilledPage("#ff0000"));
    server_.Serve("/gone.html", "<p>gone</p>", "text/html", 404);
    server_.Hang("/hang1.html");
    server_.Hang("/hang2.html");
    server_.Serve("/late.html", FilledPage("#ff0000"));
    const QStringList lines = {
        "/u=" + server_.Url("/red.html") + " /i=" + Out("red.png"),
        "/u=" + server_.Url("/gone.html") + " /i=" + Out("gone.png"),
        "/u=" + server_.Url("/hang1.html") + " /i=" + Out("hang1.png"),
        "/u=" + server_.Url("/hang2.html") + " /i=" + Out("hang2.png"),
        "/u=" + server_.Url("/late.html") + " /i=" + Out("late.png"),
    };
    const QString sheet = Out("run.html");
    const QString failed = Out("failed.txt");
    RunOptions options;
    bool sent = false;
    options.tick = [&](qint64 pid) {
        // Both hanging pages loading, and the failure of the page not found
        // already in the failed list, while the run goes on.
        if (!sent && server_.RequestCount("/hang1.html") >= 1 && server_.RequestCount("/hang2.html") >= 1
            && Lines(failed).size() == 1) {
            ::kill(pid_t(pid), SIGTERM);
            sent = true;
        }
    };
    const PixcliOutcome run = Run({"/l=" + WriteList(lines), "/j=2", "/report=" + sheet, "/failed=" + failed}, options);
    ASSERT_TRUE(sent);
    EXPECT_EQ(run.exitCode, 128 + SIGTERM);
    EXPECT_TRUE(run.err.endsWith("Pixcli: The run was ended by SIGTERM.\n")) << run.err.toStdString();

    const QString html = QString::fromUtf8(ReadAll(sheet));
    EXPECT_TRUE(html.endsWith("</html>\n"));
    EXPECT_TRUE(html.contains("the run was stopped by SIGTERM")) << html.toStdString();
    EXPECT_FALSE(html.contains("http-equiv=\"refresh\""));
    const std::map<int, Card> cards = Cards(html);
    ASSERT_EQ(cards.size(), 2u) << html.toStdString();
    EXPECT_EQ(cards.at(1).outcome, "captured");
    EXPECT_EQ(cards.at(2).outcome, "failed");
    // The pages the signal stopped and the line it kept from starting are
    // in the failed list too, so that a retry loses none.
    EXPECT_EQ(Lines(failed), (QStringList{lines[1], lines[2], lines[3], lines[4]}));
    EXPECT_EQ(server_.RequestCount("/late.html"), 0);
}

// The sheet drawn by a real browser from file://, with no network: Pixcli
// itself captures it, and its previews are drawn.
TEST_F(PixcliListRecords, SheetRendersFromFileInARealBrowser)
{
    QDir().mkpath(Out("shots"));
    const QString sheet = Out("sheet.html");
    const PixcliOutcome run = Run({"/l=" + WriteList(MixedList()), "/bc=yellow", "/report=" + sheet});
    EXPECT_EQ(run.exitCode, 1);

    const PixcliOutcome capture = Run({"/u=" + QUrl::fromLocalFile(sheet).toString(), "/i=" + Out("sheet.png")});
    ASSERT_EQ(capture.exitCode, 0) << capture.err.toStdString();
    const QImage picture = DecodeIndependently(Out("sheet.png"));
    ASSERT_FALSE(picture.isNull());
    // Each colour preview is drawn at about 300 by 170 pixels of a 1920 wide page.
    EXPECT_GT(ShareOf(picture, Qt::red), 0.01);
    EXPECT_GT(ShareOf(picture, Qt::blue), 0.01);
    EXPECT_GT(ShareOf(picture, Qt::yellow), 0.01);
}

// The sheet's controls, worked through the browser's DevTools: the
// failures filter and the address filter show only the cards they match.
TEST_F(PixcliListRecords, SheetFiltersWorkInTheBrowser)
{
    QDir().mkpath(Out("shots"));
    const QString sheet = Out("sheet.html");
    const PixcliOutcome run = Run({"/l=" + WriteList(MixedList()), "/report=" + sheet});
    EXPECT_EQ(run.exitCode, 1);

    RemoteEngine browser;
    ASSERT_EQ(browser.Start(), QString());
    const std::optional<DevToolsEndpoint> endpoint = DevToolsEndpoint::Parse(browser.SocketEndpoint());
    ASSERT_TRUE(endpoint.has_value());
    DevToolsConnection connection(std::make_unique<WebSocketTransport>(*endpoint));
    const auto call = [&](const QString& method, const QJsonObject& params, const QString& session = {}) {
        std::optional<DevToolsReply> answer;
        connection.Call(method, params, session, [&](const DevToolsReply& reply) { answer = reply; });
        EXPECT_TRUE(WaitUntil([&] { return answer.has_value(); }, 30000)) << method.toStdString();
        EXPECT_TRUE(answer && answer->ok)
            << method.toStdString() << ": " << (answer ? answer->error.toStdString() : "");
        return answer && answer->ok ? answer->result : QJsonObject();
    };
    const QString target = call("Target.createTarget", {{"url", "about:blank"}}).value("targetId").toString();
    const QString session =
        call("Target.attachToTarget", {{"targetId", target}, {"flatten", true}}).value("sessionId").toString();
    ASSERT_FALSE(session.isEmpty());
    call("Page.navigate", {{"url", QUrl::fromLocalFile(sheet).toString()}}, session);
    const auto evaluate = [&](const QString& expression) {
        return call("Runtime.evaluate", {{"expression", expression}, {"returnByValue", true}}, session)
            .value("result")
            .toObject()
            .value("value");
    };
    ASSERT_TRUE(WaitUntil(
        [&] {
            return evaluate("document.readyState === 'complete' && document.querySelectorAll('.card').length === 5 && "
                            "document.getElementById('shown').textContent !== ''")
                .toBool();
        },
        30000));
    const QString shown = "Array.from(document.querySelectorAll('.card')).filter(c => c.offsetParent !== null)"
                          ".map(c => c.id).join(' ')";
    EXPECT_EQ(evaluate(shown).toString(), "line-1 line-3 line-4 line-5 line-6");
    // The previews have loaded and are drawn. They are lazy: the page's
    // load does not wait for them.
    EXPECT_TRUE(WaitUntil(
        [&] {
            return evaluate("Array.from(document.images).filter(i => i.complete && i.naturalWidth === 400).length")
                       .toInt()
                   == 4;
        },
        30000));

    evaluate("document.getElementById('failures').click()");
    EXPECT_EQ(evaluate(shown).toString(), "line-3 line-5 line-6");
    EXPECT_EQ(evaluate("document.getElementById('shown').textContent").toString(), "3 of 5 shown");

    const auto type = [&](const QString& text) {
        evaluate("{ const box = document.getElementById('address'); box.value = '" + text
                 + "'; box.dispatchEvent(new Event('input')); }");
    };
    type("GONE");
    EXPECT_EQ(evaluate(shown).toString(), "line-3");
    evaluate("document.getElementById('failures').click()");
    EXPECT_EQ(evaluate(shown).toString(), "line-3");
    type("blue");
    EXPECT_EQ(evaluate(shown).toString(), "line-4");
    // Nothing of the page was refused by its own policy, nothing sought on the network.
    EXPECT_EQ(
        evaluate("performance.getEntriesByType('resource').filter(r => !r.name.startsWith('file:')).length").toInt(),
        0);
}

}  // namespace
