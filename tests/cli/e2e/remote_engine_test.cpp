// Pixcli with "/cdp": a browser that runs by itself (as on another machine)
// does the capture. The picture is the one Pixcli's own engine makes; what
// Pixcli made in that browser is gone afterwards, the browser's own tab is
// untouched; a browser that dies mid-run fails the page in bounded time; a
// local file, which that browser cannot reach, is refused.

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonObject>

#include <map>

#include "cli/e2e/list_reports.h"
#include "cli/e2e/pixcli_run.h"
#include "support/decoders.h"
#include "support/picture_compare.h"
#include "support/remote_engine.h"
#include "support/wait_until.h"

namespace {

// Both boxes are placed in absolute pixels, and the second ends at 400+200=600 across and
// 300+100=400 down, so a 600 x 400 capture holds it right up to its edges. The line of text brings
// font rendering into the comparison too.
const QByteArray kPage = R"(<!doctype html><html><head><style>
html, body { margin: 0; background: #ffffff; font: 20px sans-serif; }
div { position: absolute; }
</style></head><body>
<div style="left:0; top:0; width:200px; height:100px; background:#ff0000"></div>
<div style="left:400px; top:300px; width:200px; height:100px; background:#0000ff"></div>
<div style="left:220px; top:180px">Remote engine</div>
</body></html>)";

// A limit for one wait, not a pause. ExpectBrowserAsBefore makes two waits in a row and goes on
// after the first fails, so it can use this time twice.
constexpr int kCleanDeadlineMs = 30000;

// Googletest builds a new fixture object for each test, so each test has a browser of its own and
// may kill it without harming the next one.
class PixcliRemoteEngine : public PixcliEndToEnd {
protected:
    void SetUp() override
    {
        // The override replaces the base class's set-up, so it has to be called here, before
        // server_ is used below.
        PixcliEndToEnd::SetUp();
        const QString why = engine_.Start();
        // A fatal failure in SetUp keeps the test body from running, so no test goes on with an
        // engine that did not start.
        ASSERT_TRUE(why.isEmpty()) << why.toStdString();
        server_.Serve(QStringLiteral("/page.html"), kPage);
        // The browser's own tab, which Pixcli must leave as it is.
        ASSERT_TRUE(WaitUntil([&] { return engine_.Pages().size() == 1; }, kCleanDeadlineMs));
        // The wait above has made sure of exactly one page, so index 0 is the browser's own tab.
        // Its id is kept because a tab that was closed and replaced could show the same URL.
        ownTab_ = engine_.Pages().at(0).toObject().value("targetId").toString();
    }

    // Nothing of Pixcli's is left in the browser: no context, no tab but its own.
    void ExpectBrowserAsBefore()
    {
        // Polled rather than read once, so a context that goes shortly after Pixcli's exit still
        // counts as removed.
        EXPECT_TRUE(WaitUntil([&] { return engine_.Contexts().isEmpty(); }, kCleanDeadlineMs))
            << "contexts left: " << engine_.Contexts().size();
        // Declared outside the lambda so that the last list polled is also the one the failure
        // message and the checks below look at.
        QJsonArray pages;
        EXPECT_TRUE(WaitUntil(
            [&] {
                pages = engine_.Pages();
                return pages.size() == 1;
            },
            kCleanDeadlineMs))
            << "tabs: " << pages.size();
        // With another number of tabs the expectation above has failed already, and index 0 might
        // be missing or be some other tab.
        if (pages.size() == 1) {
            EXPECT_EQ(pages.at(0).toObject().value("targetId").toString(), ownTab_);
            // The same id with another URL would mean that Pixcli had navigated the browser's own
            // tab instead of opening one.
            EXPECT_EQ(pages.at(0).toObject().value("url").toString(), QStringLiteral("about:blank"));
        }
    }

    RemoteEngine engine_;
    QString ownTab_;
};

// The colour goes into a single-quoted attribute unescaped, so it must not hold a quote. Wrapping
// it in QByteArray makes "+" join text; two plain character pointers cannot be added.
QByteArray FilledPage(const char* colour)
{
    return "<!doctype html><body style='margin:0;background:" + QByteArray(colour) + "'>";
}

TEST_F(PixcliRemoteEngine, CapturesThePageAsItsOwnEngineWouldByEitherEndpoint)
{
    // Shared by the local and the remote runs, so that their command lines differ in nothing but
    // the output file and "/cdp".
    const QStringList page{QStringLiteral("/u=") + server_.Url(QStringLiteral("/page.html")), QStringLiteral("/iw=600"),
                           QStringLiteral("/ih=400")};
    const QString local = Out(QStringLiteral("local.png"));
    const PixcliOutcome own = Run(page + QStringList{QStringLiteral("/i=") + local});
    ASSERT_EQ(own.exitCode, 0) << own.err.toStdString();
    // The reference comes from a local run on the same machine rather than from a stored picture,
    // so installed fonts affect both sides alike and a tolerance of 0 can be asked for.
    const QImage expected = DecodeIndependently(local);
    ASSERT_EQ(expected.size(), QSize(600, 400));

    for (const QString& endpoint : {engine_.SocketEndpoint(), engine_.HttpEndpoint()}) {
        SCOPED_TRACE(endpoint.toStdString());
        const QString file = Out(QStringLiteral("remote.png"));
        // Both passes write the same file name; without this, the second could pass on the picture
        // the first one left.
        QFile::remove(file);
        const PixcliOutcome run = Run(page
                                      + QStringList{QStringLiteral("/i=") + file, QStringLiteral("/cdp=") + endpoint});
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_EQ(run.err, QString());
        EXPECT_EQ(run.out, QString());
        // No engine of Pixcli's own was started.
        EXPECT_EQ(childGroupsSeen_, 0);
        EXPECT_SAME_PIXELS(DecodeIndependently(file), expected, 0);
        // Checked inside the loop, so that anything left behind is reported under the endpoint
        // that caused it.
        ExpectBrowserAsBefore();
    }
}

TEST_F(PixcliRemoteEngine, BrowserKilledWhileThePageLoadsFailsThePageInBoundedTime)
{
    server_.Hang(QStringLiteral("/hangs.html"));
    const QString address = server_.Url(QStringLiteral("/hangs.html"));
    const QString file = Out(QStringLiteral("page.png"));
    RunOptions options;
    // The kill waits until the page's request has reached the server, so the connection to the
    // browser is in use by then and the error is a closed connection, not an unreachable engine.
    // The count stays above 0, so later ticks call Kill again.
    options.tick = [&](qint64) {
        if (server_.RequestCount(QStringLiteral("/hangs.html")) > 0)
            engine_.Kill();
    };
    const PixcliOutcome run = Run({QStringLiteral("/u=") + address, QStringLiteral("/i=") + file,
                                   QStringLiteral("/cdp=") + engine_.HttpEndpoint()},
                                  options);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_LT(run.elapsedMs, 60000);
    // The engine is at fault, not the page: the text names it.
    const QString text = QStringLiteral("The remote web engine at %1 closed the connection while loading \"%2\".")
                             .arg(engine_.HttpEndpoint(), address);
    EXPECT_EQ(run.err, QStringLiteral("Pixcli: ") + text + u'\n');
    // The picture must hold the very text that went to standard error, with the endpoint as it was
    // given and the full address.
    EXPECT_SAME_PIXELS(DecodeIndependently(file), ExpectedMessageImage(text), 0);
}

// Refused before anything is tried: the command line cannot work as given.
TEST_F(PixcliRemoteEngine, LocalFileAndUnusableEndpointsAreRefusedAsCommandLineChecks)
{
    // The file really exists, so the refusal cannot come from a missing file. The block below
    // closes it on leaving, before Pixcli runs.
    const QString localFile = Out(QStringLiteral("local.html"));
    {
        QFile html(localFile);
        ASSERT_TRUE(html.open(QIODevice::WriteOnly));
        html.write(kPage);
    }
    const QString fileText = QStringLiteral(
        "A local file cannot be captured by a remote engine (\"/cdp\"): the file is not on that machine!");
    const QString endpointText = QStringLiteral("Remote engine \"/cdp\" must be a DevTools endpoint: "
                                                "ws://HOST:PORT/devtools/browser/ID or http://HOST:PORT!");
    struct Case {
        QString address;
        QString endpoint;
        QString text;
    };
    // The first three cases pair a usable endpoint with a local address: a bare path, a file URL
    // and one with its scheme in capitals. The last three pair a good address with a bad endpoint:
    // https, no scheme, and ws without a port.
    const Case cases[] = {
        {localFile, engine_.HttpEndpoint(), fileText},
        {QStringLiteral("file://") + localFile, engine_.SocketEndpoint(), fileText},
        {QStringLiteral("FILE:///etc/hostname"), engine_.SocketEndpoint(), fileText},
        {server_.Url(QStringLiteral("/page.html")), QStringLiteral("https://127.0.0.1:%1").arg(engine_.Port()),
         endpointText},
        {server_.Url(QStringLiteral("/page.html")), QStringLiteral("127.0.0.1:%1").arg(engine_.Port()), endpointText},
        {server_.Url(QStringLiteral("/page.html")), QStringLiteral("ws://127.0.0.1/devtools/browser/x"), endpointText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.address + u' ' + c.endpoint).toStdString());
        const PixcliOutcome run = Run({QStringLiteral("/u=") + c.address,
                                       QStringLiteral("/i=") + Out(QStringLiteral("page.png")),
                                       QStringLiteral("/cdp=") + c.endpoint});
        // A refused command line ends with 2, where a page that fails to load ends with 1.
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.err, QStringLiteral("Pixcli: Error: ") + c.text + u'\n');
        // The test's own file is all there is: a refusal writes no message image to page.png,
        // unlike a failed page.
        EXPECT_EQ(OutFiles(), QStringList{QStringLiteral("local.html")});
    }
    ExpectBrowserAsBefore();
}

// A list on the remote engine: every page in a context of its own, which
// goes with the page; a local file's line is refused and the others go on.
TEST_F(PixcliRemoteEngine, ListIsCapturedThroughTheRemoteEngine)
{
    server_.Serve(QStringLiteral("/red.html"), FilledPage("#ff0000"));
    server_.Serve(QStringLiteral("/blue.html"), FilledPage("#0000ff"));
    server_.Serve(QStringLiteral("/gone.html"), "<p>gone</p>", "text/html", 404);
    // The list lines append file names to this prefix, while the checks below pass the name to
    // Out; both have to give the same path.
    const QString out = Out(QString());
    const QString local = Out(QStringLiteral("local.html"));
    QFile localPage(local);
    ASSERT_TRUE(localPage.open(QIODevice::WriteOnly));
    localPage.write(FilledPage("#00ff00"));
    // Closed by hand because the object lives until the end of the test, and bytes still in its
    // buffer would be missing from the file during the run.
    localPage.close();
    const QString list = WriteListFile(dir_.path(), {
                                                        "/u=" + server_.Url("/red.html") + " /i=" + out + "red.png",
                                                        "/u=" + server_.Url("/blue.html") + " /i=" + out + "blue.png",
                                                        "/u=" + local + " /i=" + out + "local.png",
                                                        "/u=" + server_.Url("/gone.html") + " /i=" + out + "gone.png",
                                                        "/u=" + server_.Url("/red.html") + " /i=" + out + "red2.png",
                                                    });
    const PixcliOutcome run = Run({"/l=" + list, "/j=2", "/iw=300", "/ih=200", "/cdp=" + engine_.SocketEndpoint()});
    // Three captured pages do not make up for the others: the run as a whole still reports 1.
    EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
    EXPECT_EQ(childGroupsSeen_, 0);
    const std::map<int, QJsonObject> reports = ListReports(run);
    // Fatal, because at() on the map throws for a line that has no report.
    ASSERT_EQ(reports.size(), 5u) << run.out.toStdString();
    const std::map<int, QString> outcomes{
        {1, "captured"}, {2, "captured"}, {3, "unusable"}, {4, "failed"}, {5, "captured"}};
    for (const auto& [line, outcome] : outcomes)
        EXPECT_EQ(reports.at(line).value("outcome").toString(), outcome) << "line " << line;
    EXPECT_EQ(reports.at(3).value("error").toString(),
              "A local file cannot be captured by a remote engine (\"/cdp\"): the file is not on that machine!");
    for (const auto& [file, colour] : {std::pair{"red.png", qRgb(255, 0, 0)}, std::pair{"blue.png", qRgb(0, 0, 255)},
                                       std::pair{"red2.png", qRgb(255, 0, 0)}}) {
        const QImage picture = DecodeIndependently(Out(QString::fromLatin1(file)));
        ASSERT_EQ(picture.size(), QSize(300, 200)) << file;
        EXPECT_TRUE(Near(picture.pixel(150, 100), colour, 0)) << file;
    }
    EXPECT_FALSE(QFile::exists(Out(QStringLiteral("local.png"))));
    ExpectBrowserAsBefore();
}

// The browser killed while two pages load: those two and every page after
// them end as navigation errors, in bounded time; the page before is kept.
TEST_F(PixcliRemoteEngine, BrowserKilledMidListFailsTheRemainingPages)
{
    server_.Serve(QStringLiteral("/red.html"), FilledPage("#ff0000"));
    server_.Hang(QStringLiteral("/hang-a.html"));
    server_.Hang(QStringLiteral("/hang-b.html"));
    const QString out = Out(QString());
    // The queries "?4" and "?5" make the last two addresses differ from the first, so each error
    // text can be matched to its own line.
    const QStringList addresses{server_.Url("/red.html"), server_.Url("/hang-a.html"), server_.Url("/hang-b.html"),
                                server_.Url("/red.html?4"), server_.Url("/red.html?5")};
    QStringList lines;
    for (int i = 0; i < int(addresses.size()); ++i)
        lines << "/u=" + addresses[i] + " /i=" + out + QString::number(i + 1) + ".png";
    RunOptions options;
    // With two at once, the second hanging page starts once the first page
    // has ended: both hang when the browser dies.
    options.tick = [&](qint64) {
        // Both requests must have arrived: a kill on the first alone could come before the third
        // line has started loading.
        if (server_.RequestCount(QStringLiteral("/hang-a.html")) > 0
            && server_.RequestCount(QStringLiteral("/hang-b.html")) > 0)
            engine_.Kill();
    };
    const QString list = WriteListFile(dir_.path(), lines);
    const PixcliOutcome run = Run({"/l=" + list, "/j=2", "/cdp=" + engine_.HttpEndpoint()}, options);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_LT(run.elapsedMs, 120000);
    const std::map<int, QJsonObject> reports = ListReports(run);
    ASSERT_EQ(reports.size(), 5u) << run.out.toStdString();
    EXPECT_EQ(reports.at(1).value("outcome").toString(), "captured");
    for (int line = 2; line <= 5; ++line) {
        SCOPED_TRACE(line);
        // Closed under the pages that ran; refused to the pages after them.
        const QString text = reports.at(line).value("error").toString();
        EXPECT_EQ(reports.at(line).value("outcome").toString(), "failed");
        EXPECT_TRUE(text.startsWith(QStringLiteral("The remote web engine at %1 ").arg(engine_.HttpEndpoint())))
            << text.toStdString();
        EXPECT_TRUE(text.endsWith(QStringLiteral(" while loading \"%1\".").arg(addresses[line - 1])))
            << text.toStdString();
        EXPECT_SAME_PIXELS(DecodeIndependently(Out(QString::number(line) + ".png")), ExpectedMessageImage(text), 0);
    }
}

// Nothing answers at the endpoint: the page fails, the text naming the engine.
TEST_F(PixcliRemoteEngine, EndpointWhereNothingListensFailsThePage)
{
    const QString address = server_.Url(QStringLiteral("/page.html"));
    const QString file = Out(QStringLiteral("page.png"));
    // The fixture's own browser is running but is not the one named here, so the failure comes
    // from this endpoint.
    const QString endpoint = QStringLiteral("http://127.0.0.1:%1").arg(TestHttpServer::ClosedPort());
    const PixcliOutcome run = Run(
        {QStringLiteral("/u=") + address, QStringLiteral("/i=") + file, QStringLiteral("/cdp=") + endpoint});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_LT(run.elapsedMs, 60000);
    ASSERT_TRUE(run.err.startsWith(QStringLiteral("Pixcli: ")) && run.err.endsWith(u'\n')) << run.err.toStdString();
    // Takes the bare text out of the output: 8 characters of "Pixcli: " in front and the newline
    // at the end. The assertion above guarantees that both are there.
    const QString text = run.err.mid(8).chopped(1);
    EXPECT_TRUE(text.startsWith(QStringLiteral("The remote web engine at %1 cannot be reached: ").arg(endpoint)))
        << text.toStdString();
    EXPECT_TRUE(text.endsWith(QStringLiteral(" while loading \"%1\".").arg(address))) << text.toStdString();
    EXPECT_SAME_PIXELS(DecodeIndependently(file), ExpectedMessageImage(text), 0);
}

}  // namespace
