/*
 * Runs a browser control through real page loads and checks what it reports when they finish,
 * fail, hang, open windows or lose their engine. A test typically prepares the local server's
 * answers, takes a control from the fixture, attaches a BrowserEvents recorder before navigating,
 * and then compares what was recorded. Outcomes arrive through the Qt event loop, so a test has to
 * let that loop run, with WaitUntil or RunEventLoopFor, before it looks at them. Three kinds of
 * outcome are kept apart: completions, failures of an address, and failures of the engine that
 * carry a message instead of a status.
 */
#include "browser/web_browser.h"
#include "base/capture_error.h"
#include "core/browser/browser_events.h"
#include "support/page_requests.h"
#include "support/engine_fixture.h"
#include "support/test_http_server.h"
#include "support/wait_until.h"

#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include <csignal>

namespace {

// Upper bound for each wait on a load; WaitUntil gives up after it, so a lost event fails the test
// instead of blocking it.
constexpr int kLoadDeadlineMs = 30000;

// Sends signal to the page processes of the control's engine; how many got it.
int SignalRenderers(const TWebBrowserActiveX& browser, int signal)
{
    // Counts the signals that were delivered, not the processes found: kill returns 0 on success,
    // and a process that has ended meanwhile adds nothing.
    int signalled = 0;
    for (const ProcessEntry& entry : ProcessTable()) {
        // A process may end between the listing and this read; the open then fails and the entry
        // is skipped.
        QFile commandLine(QStringLiteral("/proc/%1/cmdline").arg(entry.pid));
        // The engine's process id doubles as its process group id, which ties the renderers to
        // this control and leaves other engines on the machine alone. Chromium marks its page
        // processes with the type argument looked for here.
        if (entry.group == browser.EngineProcessId() && commandLine.open(QIODevice::ReadOnly)
            && commandLine.readAll().contains("--type=renderer"))
            signalled += ::kill(pid_t(entry.pid), signal) == 0;
    }
    // Zero means that nothing was hit, so callers assert a positive count before they wait for the
    // effect of the signal.
    return signalled;
}

class WebBrowserTest : public EngineTest {
protected:
    // GoogleTest builds a new fixture for each test, so served paths and request counts start
    // afresh every time.
    TestHttpServer server;
};

TEST_F(WebBrowserTest, NavigateWithoutEngineNamesThePackage)
{
    TWebBrowserActiveX& browser = MakeBrowser();
    // Neither path exists, so the search for an engine has to come up empty even on a machine
    // where one is installed.
    browser.SetEngineCandidates({"/nonexistent/chromium-headless-shell", "/nonexistent/chromium"});
    try {
        browser.Navigate2(RequestFor(server.Url("/")));
        // Reached when Navigate2 returns normally: the missing engine must be reported by an
        // exception from the call itself, not by a later event.
        FAIL() << "Navigate2 started without an engine";
    } catch (const CaptureError& error) {
        EXPECT_TRUE(error.text().contains("chromium-headless-shell")) << error.text().toStdString();
        EXPECT_TRUE(error.text().contains("apt-get install")) << error.text().toStdString();
    }
}

TEST_F(WebBrowserTest, FramesCompleteFirstAndOnlyThePageIsTopLevel)
{
    server.Serve("/", "<!doctype html><iframe src='/a.html'></iframe><iframe src='/b.html'></iframe>");
    server.Serve("/a.html", "<p>a</p>");
    server.Serve("/b.html", "<p>b</p>", "text/html", 200, 300);
    TWebBrowserActiveX& browser = MakeBrowser();
    BrowserEvents events(browser);
    browser.Navigate2(RequestFor(server.Url("/")));
    Track(browser);
    ASSERT_TRUE(WaitUntil([&] { return events.TopLevelCompletions() == 1; }, kLoadDeadlineMs));
    // Asserted rather than expected, because the lines below index three entries: two frames and
    // the page.
    ASSERT_EQ(events.completions.size(), 3u);
    // The frames' addresses are not compared, since either may finish first; what is fixed is that
    // the page comes last.
    EXPECT_FALSE(events.completions[0].topLevel);
    EXPECT_FALSE(events.completions[1].topLevel);
    EXPECT_TRUE(events.completions[2].topLevel);
    EXPECT_EQ(events.completions[2].url, server.Url("/"));
    EXPECT_TRUE(events.failures.empty());
    ASSERT_NE(browser.Document(), nullptr);
    EXPECT_EQ(browser.Document()->readyState(), "complete");
    EXPECT_EQ(events.statusTexts.back(), "Done");
}

TEST_F(WebBrowserTest, FailingFramesReportTheirUrlAndStatus)
{
    // Nothing listens on this port, so the connection is refused and the frame fails without any
    // HTTP status.
    const QString refused = QStringLiteral("http://127.0.0.1:%1/gone.html").arg(TestHttpServer::ClosedPort());
    server.Serve("/", QStringLiteral("<!doctype html><iframe src='/missing.html'></iframe>"
                                     "<iframe src='%1'></iframe><p>page</p>")
                          .arg(refused)
                          .toUtf8());
    TWebBrowserActiveX& browser = MakeBrowser();
    BrowserEvents events(browser);
    browser.Navigate2(RequestFor(server.Url("/")));
    Track(browser);
    // The page itself still completes although both of its frames fail.
    ASSERT_TRUE(WaitUntil([&] { return events.TopLevelCompletions() == 1; }, kLoadDeadlineMs));
    ASSERT_EQ(events.failures.size(), 2u);
    // Keyed by address because the order in which the two frames fail is not fixed.
    std::map<QString, int> byUrl;
    for (const auto& failure : events.failures) {
        EXPECT_FALSE(failure.topLevel);
        byUrl[failure.url] = failure.status;
    }
    // The map's index operator adds a 0 for an absent key, so a failure reported under another
    // address shows up here as 0 instead of 404.
    EXPECT_EQ(byUrl[server.Url("/missing.html")], 404);
    // Positive values are HTTP statuses and negative ones Chromium network errors; -102 is a
    // refused connection.
    EXPECT_EQ(byUrl[refused], -102);
}

TEST_F(WebBrowserTest, FailingPageReportsOnceAndNeverCompletes)
{
    struct Case {
        QString url;
        int status;
    };
    // This answer has a body the engine could show, yet its error status must still make the
    // navigation a failure.
    server.Serve("/teapot", "no", "text/html", 418);
    // The cases cover an unserved path, an unusual HTTP error, a refused connection and a missing
    // local file, which Chromium reports as -6.
    const std::vector<Case> cases{
        {server.Url("/missing"), 404},
        {server.Url("/teapot"), 418},
        {QStringLiteral("http://127.0.0.1:%1/").arg(TestHttpServer::ClosedPort()), -102},
        {QStringLiteral("file:///nonexistent/page.html"), -6},
    };
    TWebBrowserActiveX& browser = MakeBrowser();
    for (const Case& c : cases) {
        // A new recorder for each case lets the counts below start from zero although the control
        // is reused.
        BrowserEvents events(browser);
        browser.Navigate2(RequestFor(c.url));
        Track(browser);
        ASSERT_TRUE(WaitUntil([&] { return !events.failures.empty(); }, kLoadDeadlineMs)) << c.url.toStdString();
        // The wait above ends at the first failure; this extra half second gives a duplicate
        // failure or a late completion time to show itself.
        RunEventLoopFor(500);
        ASSERT_EQ(events.failures.size(), 1u) << c.url.toStdString();
        EXPECT_TRUE(events.failures[0].topLevel);
        EXPECT_EQ(events.failures[0].url, c.url);
        EXPECT_EQ(events.failures[0].status, c.status) << c.url.toStdString();
        EXPECT_EQ(events.TopLevelCompletions(), 0) << c.url.toStdString();
        // Drops the connections from the control that have the control itself as receiver, before
        // this case's recorder goes out of scope and the next one is attached.
        browser.disconnect(&browser);
    }
}

TEST_F(WebBrowserTest, DialogsOnLoadAreAnsweredAtOnce)
{
    server.Serve("/", "<!doctype html><script>alert('a'); confirm('c'); prompt('p', 'x');</script>"
                      "<body onload=\"alert('loaded')\"><p>dialogs</p>");
    TWebBrowserActiveX& browser = MakeBrowser();
    BrowserEvents events(browser);
    browser.Navigate2(RequestFor(server.Url("/")));
    Track(browser);
    // Dialogs block the page's script until they are answered, so one left open, in the script or
    // in the onload handler, would keep the load from completing and let this wait run out.
    ASSERT_TRUE(WaitUntil([&] { return events.TopLevelCompletions() == 1; }, kLoadDeadlineMs));
    EXPECT_TRUE(events.failures.empty());
}

TEST_F(WebBrowserTest, NewWindowsAreRefusedBeforeTheyLoad)
{
    // The second call asks for a window without a link to its opener; it must be refused and
    // counted like the plain one.
    server.Serve("/", "<!doctype html><script>window.open('/popup.html'); "
                      "window.open('/popup2.html', '_blank', 'noopener');</script><p>opener</p>");
    // Each popup would call the server if its script ran, so the counts below can tell a window
    // that was fetched from one that also ran.
    server.Serve("/popup.html", "<script>fetch('/popup-ran')</script>");
    server.Serve("/popup2.html", "<script>fetch('/popup-ran')</script>");
    TWebBrowserActiveX& browser = MakeBrowser();
    BrowserEvents events(browser);
    browser.Navigate2(RequestFor(server.Url("/")));
    Track(browser);
    ASSERT_TRUE(WaitUntil([&] { return events.TopLevelCompletions() == 1; }, kLoadDeadlineMs));
    // A popup could still send its request after the opener has completed, so the zero counts mean
    // something only after a further wait.
    RunEventLoopFor(500);
    EXPECT_EQ(events.newWindows, 2);
    EXPECT_EQ(server.RequestCount("/popup-ran"), 0);
    EXPECT_EQ(server.RequestCount("/popup.html"), 0);
    EXPECT_EQ(server.RequestCount("/popup2.html"), 0);
}

TEST_F(WebBrowserTest, HangingPageNeverCompletesAndTheLoopRuns)
{
    server.Hang("/never");
    TWebBrowserActiveX& browser = MakeBrowser();
    BrowserEvents events(browser);
    browser.Navigate2(RequestFor(server.Url("/never")));
    Track(browser);
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(50);
    RunEventLoopFor(2000);
    // A 50 ms timer can fire about 40 times in 2000 ms; asking for more than 20 leaves room for a
    // slow machine and still shows that the pending load does not block the loop.
    EXPECT_GT(ticks, 20);
    EXPECT_EQ(events.TopLevelCompletions(), 0);
    EXPECT_TRUE(events.failures.empty());
    browser.Stop();
}

// The engine is at fault, not the page: no navigation error with the
// page's address, but a failure that names the engine.
TEST_F(WebBrowserTest, EngineKilledDuringLoadIsAFailureOfTheEngine)
{
    server.Hang("/never");
    TWebBrowserActiveX& browser = MakeBrowser();
    BrowserEvents events(browser);
    browser.Navigate2(RequestFor(server.Url("/never")));
    Track(browser);
    // Killing the engine only after the server has seen the request makes sure that it dies in the
    // middle of the load.
    ASSERT_TRUE(WaitUntil([&] { return server.RequestCount("/never") == 1; }, kLoadDeadlineMs));
    ::kill(pid_t(browser.EngineProcessId()), SIGKILL);
    ASSERT_TRUE(WaitUntil([&] { return !events.engineFailures.empty(); }, kLoadDeadlineMs));
    // Comparing the whole list checks both the wording and that the loss was reported exactly
    // once.
    EXPECT_EQ(events.engineFailures, std::vector<QString>{"The web engine ended unexpectedly while loading \""
                                                          + server.Url("/never") + "\"."});
    EXPECT_TRUE(events.failures.empty());

    // The next navigation starts a new engine.
    server.Serve("/", "<p>again</p>");
    browser.Navigate2(RequestFor(server.Url("/")));
    Track(browser);
    // The count is 1, not 2, because the load that was cut off never completed.
    ASSERT_TRUE(WaitUntil([&] { return events.TopLevelCompletions() == 1; }, kLoadDeadlineMs));
    EXPECT_EQ(events.engineFailures.size(), 1u);
}

// The page's own process (not the browser) dies while the finished page is
// being measured: the browser lives on and the pipe stays open, yet the load
// must end rather than wait forever, saying that the page's renderer was
// killed (the system's out-of-memory killer is the common cause), not that
// the page could not be retrieved.
TEST_F(WebBrowserTest, PageProcessCrashWhileMeasuringSaysTheRendererCrashed)
{
    server.Hang("/late.png");
    // The image is added by the load handler, so its request shows that the page's load event has
    // already fired.
    server.Serve("/", "<body><script>onload = () => { const late = new Image(); late.src = '/late.png';"
                      " document.body.append(late); };</script></body>");
    TWebBrowserActiveX& browser = MakeBrowser();
    BrowserEvents events(browser);
    browser.Navigate2(RequestFor(server.Url("/")));
    Track(browser);
    // The measuring waits for the late image, which never comes.
    ASSERT_TRUE(WaitUntil([&] { return server.RequestCount("/late.png") == 1; }, kLoadDeadlineMs));
    ASSERT_GT(SignalRenderers(browser, SIGKILL), 0);
    ASSERT_TRUE(WaitUntil([&] { return !events.engineFailures.empty(); }, kLoadDeadlineMs));
    ASSERT_EQ(events.engineFailures.size(), 1u);
    EXPECT_EQ(events.engineFailures[0], QStringLiteral("The page's renderer was killed (out of memory?)"));
    EXPECT_TRUE(events.failures.empty());
    // The load event alone does not count as completion: the control was still measuring when the
    // renderer died.
    EXPECT_EQ(events.TopLevelCompletions(), 0);
}

// A page whose script takes memory while it loads, until the engine's limit
// stops it (here the script heap's, made small by the engine's flag): the
// engine's end is named as a want of memory. A crash of the next page's
// process on the same engine is a crash again, not the earlier page's want
// of memory.
TEST_F(WebBrowserTest, PageThatRunsTheRendererOutOfMemorySaysSo)
{
    const QString engine = ChromiumProcess::Locate(ChromiumProcess::DefaultCandidates());
    // The wrapper below takes this program's name, so the test is skipped where another browser
    // would be found.
    if (!engine.endsWith(QLatin1String("chromium-headless-shell")))
        GTEST_SKIP() << "no chromium-headless-shell installed";
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // Named as the engine is: the control runs it as it runs the engine.
    const QString wrapper = folder.filePath(QStringLiteral("chromium-headless-shell"));
    {
        QFile script(wrapper);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // With exec the engine takes over the shell's process id, so the id the control knows
        // stays that of the engine. The flag limits V8's old heap to 64 MB, and the quoted
        // argument list passes the control's own flags on unchanged.
        script.write("#!/bin/sh\nexec '" + QFile::encodeName(engine) + "' --js-flags=--max-old-space-size=64 \"$@\"\n");
        // Closing writes out the buffered text, and Linux refuses to execute a file that is still
        // open for writing.
        script.close();
        ASSERT_TRUE(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
    // At eight bytes a number each array takes about 8 MB, so roughly eight of them reach the 64
    // MB limit; the outer array keeps them from being collected.
    server.Serve("/", "<body><script>const all = []; for (;;) all.push(new Array(1e6).fill(1.5));</script></body>");
    TWebBrowserActiveX& browser = MakeBrowser();
    browser.SetEngineCandidates({wrapper});
    BrowserEvents events(browser);
    browser.Navigate2(RequestFor(server.Url("/")));
    Track(browser);
    ASSERT_TRUE(WaitUntil([&] { return !events.engineFailures.empty(); }, kLoadDeadlineMs));
    ASSERT_EQ(events.engineFailures.size(), 1u);
    EXPECT_EQ(events.engineFailures[0], QStringLiteral("The page's renderer ran out of memory"));
    EXPECT_TRUE(events.failures.empty());
    EXPECT_EQ(events.TopLevelCompletions(), 0);

    // A renderer that faults (SIGSEGV) while the next page is measured.
    server.Hang("/late.png");
    server.Serve("/next", "<body><script>onload = () => { const late = new Image(); late.src = '/late.png';"
                          " document.body.append(late); };</script></body>");
    browser.Navigate2(RequestFor(server.Url("/next")));
    ASSERT_TRUE(WaitUntil([&] { return server.RequestCount("/late.png") == 1; }, kLoadDeadlineMs));
    // SIGSEGV rather than SIGKILL, because the two end in different messages: crashed here, killed
    // in the test above.
    ASSERT_GT(SignalRenderers(browser, SIGSEGV), 0);
    // The recorder still holds the first page's failure, so the new one is the second entry.
    ASSERT_TRUE(WaitUntil([&] { return events.engineFailures.size() == 2; }, kLoadDeadlineMs));
    EXPECT_EQ(events.engineFailures[1], QStringLiteral("The page's renderer crashed (out of memory?)"));
    EXPECT_TRUE(events.failures.empty());
}

// A folder is no page: the engine would show it as an empty one.
TEST_F(WebBrowserTest, FolderAsFileAddressIsAMissingPage)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    TWebBrowserActiveX& browser = MakeBrowser();
    BrowserEvents events(browser);
    // With and without the slash at the end.
    const QStringList urls{QUrl::fromLocalFile(folder.path() + "/").toString(),
                           QUrl::fromLocalFile(folder.path()).toString()};
    // One recorder serves both addresses, so the index also names the expected failure: the first
    // pass waits for one entry, the second for two.
    for (size_t i = 0; i < size_t(urls.size()); ++i) {
        SCOPED_TRACE(urls[qsizetype(i)].toStdString());
        browser.Navigate2(RequestFor(urls[qsizetype(i)]));
        Track(browser);
        ASSERT_TRUE(WaitUntil([&] { return events.failures.size() > i; }, kLoadDeadlineMs));
        EXPECT_TRUE(events.failures[i].topLevel);
        // The address comes back as it was given, with or without its final slash.
        EXPECT_EQ(events.failures[i].url, urls[qsizetype(i)]);
        EXPECT_EQ(events.failures[i].status, -6);
    }
    EXPECT_EQ(events.failures.size(), 2u);
    EXPECT_EQ(events.TopLevelCompletions(), 0);
}

TEST_F(WebBrowserTest, OneEngineServesEveryNavigation)
{
    server.Serve("/1", "<p>one</p>");
    server.Serve("/2", "<p>two</p>");
    TWebBrowserActiveX& browser = MakeBrowser();
    BrowserEvents events(browser);
    browser.Navigate2(RequestFor(server.Url("/1")));
    // Read before the first page has finished, so the comparison at the end spans both
    // navigations.
    const qint64 engine = browser.EngineProcessId();
    Track(browser);
    ASSERT_TRUE(WaitUntil([&] { return events.TopLevelCompletions() == 1; }, kLoadDeadlineMs));
    browser.Navigate2(RequestFor(server.Url("/2")));
    ASSERT_TRUE(WaitUntil([&] { return events.TopLevelCompletions() == 2; }, kLoadDeadlineMs));
    EXPECT_EQ(browser.EngineProcessId(), engine);
    EXPECT_EQ(events.completions.back().url, server.Url("/2"));
}

}  // namespace
