#include "browser/engine/engine_reaper.h"
#include "browser/engine/engine_settings.h"
#include "browser/web_browser.h"
#include "core/browser/browser_events.h"
#include "support/page_requests.h"
#include "support/engine_fixture.h"
#include "support/event_loop_gap.h"
#include "support/test_http_server.h"
#include "support/wait_until.h"

#include "base/capture_error.h"

#include <limits>
#include <optional>

#include <csignal>

// The engine's life under a control that lives through many navigations: a
// warm start, a silent restart after the engine died, a clean page for each
// navigation, and an end that never keeps the event loop waiting.

namespace {

constexpr int kDeadlineMs = 60000;

class EngineLifeTest : public EngineTest {
protected:
    TestHttpServer server;
};

TEST_F(EngineLifeTest, PrestartedEngineServesTheFirstNavigation)
{
    server.Serve("/", "<p>warm</p>");
    TWebBrowserActiveX& browser = MakeBrowser();
    BrowserEvents events(browser);
    browser.Prestart();
    const qint64 engine = browser.EngineProcessId();
    ASSERT_GT(engine, 0);
    Track(browser);
    browser.Prestart();  // a second call keeps the running engine
    EXPECT_EQ(browser.EngineProcessId(), engine);
    RunEventLoopFor(500);
    EXPECT_TRUE(events.log.isEmpty()) << events.log.join("\n").toStdString();

    browser.Navigate2(RequestFor(server.Url("/")));
    ASSERT_TRUE(WaitUntil([&] { return events.TopLevelCompletions() == 1; }, kDeadlineMs));
    EXPECT_EQ(browser.EngineProcessId(), engine);
}

TEST_F(EngineLifeTest, PrestartWithoutAnEngineLeavesTheErrorToNavigate2)
{
    TWebBrowserActiveX& browser = MakeBrowser();
    browser.SetEngineCandidates({"/nonexistent/chromium-headless-shell"});
    browser.Prestart();
    EXPECT_EQ(browser.EngineProcessId(), -1);
    EXPECT_THROW(browser.Navigate2(RequestFor(server.Url("/"))), CaptureError);
}

// An engine that died while nothing was loading (killed, or out of memory)
// is replaced by the next navigation without a word, whether or not the
// control has noticed the death yet.
TEST_F(EngineLifeTest, EngineThatDiedBetweenNavigationsIsReplacedSilently)
{
    server.Serve("/1", "<p>one</p>");
    server.Serve("/2", "<p>two</p>");
    for (const bool navigatedBefore : {false, true}) {
        SCOPED_TRACE(navigatedBefore ? "after a navigation" : "after Prestart");
        TWebBrowserActiveX& browser = MakeBrowser();
        BrowserEvents events(browser);
        browser.Prestart();
        Track(browser);
        if (navigatedBefore) {
            browser.Navigate2(RequestFor(server.Url("/1")));
            ASSERT_TRUE(WaitUntil([&] { return events.TopLevelCompletions() == 1; }, kDeadlineMs));
        } else {
            RunEventLoopFor(300);
        }
        const qint64 dead = browser.EngineProcessId();
        ::kill(pid_t(dead), SIGKILL);
        ASSERT_TRUE(WaitUntil([&] { return LiveProcessesInGroup(dead) == 0; }, kDeadlineMs));
        const int before = events.TopLevelCompletions();

        browser.Navigate2(RequestFor(server.Url("/2")));
        Track(browser);
        ASSERT_TRUE(WaitUntil([&] { return events.TopLevelCompletions() == before + 1; }, kDeadlineMs))
            << events.log.join("\n").toStdString();
        EXPECT_NE(browser.EngineProcessId(), dead);
        EXPECT_TRUE(events.failures.empty()) << events.log.join("\n").toStdString();
        EXPECT_EQ(events.completions.back().url, server.Url("/2"));
    }
}

// Between navigations the next page is made ahead on the running engine and
// serves the next navigation. New launch settings give the engine way at
// once, its successor with a page ahead; a lost engine is left to the next
// navigation, which replaces it without a word.
TEST_F(EngineLifeTest, NextPageIsMadeAheadOnTheRunningEngine)
{
    server.Serve("/1", "<p>one</p>");
    server.Serve("/2", "<p>two</p>");
    TWebBrowserActiveX& browser = MakeBrowser();
    BrowserEvents events(browser);
    browser.Navigate2(RequestFor(server.Url("/1")));
    Track(browser);
    ASSERT_TRUE(WaitUntil([&] { return events.TopLevelCompletions() == 1; }, kDeadlineMs));
    EXPECT_FALSE(browser.HasNextPage());
    const qint64 engine = browser.EngineProcessId();

    browser.PrepareNextPage();
    ASSERT_TRUE(WaitUntil([&] { return browser.HasNextPage(); }, kDeadlineMs));
    browser.PrepareNextPage();  // one page ahead is kept, not another made
    browser.Navigate2(RequestFor(server.Url("/2")));
    EXPECT_FALSE(browser.HasNextPage());  // taken by the navigation at once
    ASSERT_TRUE(WaitUntil([&] { return events.TopLevelCompletions() == 2; }, kDeadlineMs))
        << events.log.join("\n").toStdString();
    EXPECT_EQ(events.completions.back().url, server.Url("/2"));
    EXPECT_EQ(browser.EngineProcessId(), engine);

    TEngineSettings settings;
    settings.Images = false;
    browser.SetEngineSettings(settings);
    browser.PrepareNextPage();
    Track(browser);
    EXPECT_GT(browser.EngineProcessId(), 0);
    EXPECT_NE(browser.EngineProcessId(), engine);
    ASSERT_TRUE(WaitUntil([&] { return browser.HasNextPage(); }, kDeadlineMs));

    const qint64 dead = browser.EngineProcessId();
    ::kill(pid_t(dead), SIGKILL);
    ASSERT_TRUE(WaitUntil([&] { return LiveProcessesInGroup(dead) == 0; }, kDeadlineMs));
    browser.PrepareNextPage();
    RunEventLoopFor(300);
    browser.PrepareNextPage();
    const int before = events.TopLevelCompletions();
    browser.Navigate2(RequestFor(server.Url("/1")));
    Track(browser);
    ASSERT_TRUE(WaitUntil([&] { return events.TopLevelCompletions() == before + 1; }, kDeadlineMs))
        << events.log.join("\n").toStdString();
    EXPECT_NE(browser.EngineProcessId(), dead);
    EXPECT_TRUE(events.failures.empty()) << events.log.join("\n").toStdString();
}

// The first page scrolls itself down and would move on to another address
// a moment later. The next navigation, to the same address with a fragment
// (within the same document, were it the same page), loads a whole page
// afresh, and nothing the first page had pending happens.
TEST_F(EngineLifeTest, EachNavigationStartsFromACleanPage)
{
    server.Serve("/page",
                 "<!doctype html><body style='margin:0'><div style='height:5000px'></div>"
                 "<script>scrollTo(0, 3000); if (!location.hash) setTimeout(() => { location = '/leak'; }, 1500);"
                 " onbeforeunload = event => { event.preventDefault(); return 'stay'; };</script>");
    TWebBrowserActiveX& browser = MakeBrowser();
    BrowserEvents events(browser);
    browser.Navigate2(RequestFor(server.Url("/page")));
    Track(browser);
    ASSERT_TRUE(WaitUntil([&] { return events.TopLevelCompletions() == 1; }, kDeadlineMs));

    browser.Navigate2(RequestFor(server.Url("/page#second")));
    ASSERT_TRUE(WaitUntil([&] { return events.TopLevelCompletions() == 2; }, kDeadlineMs))
        << events.log.join("\n").toStdString();
    EXPECT_EQ(events.completions.back().url, server.Url("/page#second"));
    EXPECT_EQ(server.RequestCount("/page"), 2);
    RunEventLoopFor(2500);
    EXPECT_EQ(server.RequestCount("/leak"), 0);
    EXPECT_EQ(events.TopLevelCompletions(), 2);
    EXPECT_TRUE(events.failures.empty()) << events.log.join("\n").toStdString();

    // Drawn at the page's top, where its new document starts.
    browser.SetSize(200, 200);
    QImage picture(200, 200, QImage::Format_RGB16);
    std::optional<QString> drawn;
    browser.Draw(picture, [&](const Result<void>& done) { drawn = done.FailureText(); });
    ASSERT_TRUE(WaitUntil([&] { return drawn.has_value(); }, kDeadlineMs));
    EXPECT_EQ(*drawn, QString());
}

// The control goes at once; its engine's processes are killed, reaped and
// their profile removed from the event loop, which never stops for long.
// Best of two runs, so that a machine busy elsewhere for a moment is not
// taken for a wait.
TEST_F(EngineLifeTest, EndingTheEngineNeverKeepsTheEventLoopWaiting)
{
    server.Serve("/", "<!doctype html><p>end</p><img src='/a.png'>");
    qint64 best = std::numeric_limits<qint64>::max();
    for (int attempt = 0; attempt < 2; ++attempt) {
        TWebBrowserActiveX& browser = MakeBrowser();
        BrowserEvents events(browser);
        browser.Navigate2(RequestFor(server.Url("/")));
        Track(browser);
        ASSERT_TRUE(WaitUntil([&] { return events.TopLevelCompletions() == 1; }, kDeadlineMs));
        const qint64 group = browser.EngineProcessId();

        EventLoopGap gap;
        gap.Start();
        browsers_.pop_back();
        const bool reaped = WaitUntil([&] { return EngineReaper::Pending() == 0 && LiveProcessesInGroup(group) == 0; },
                                      kDeadlineMs);
        const qint64 worst = gap.Stop();
        ASSERT_TRUE(reaped);
        EXPECT_TRUE(OwnProfileFolders().isEmpty());
        best = std::min(best, worst);
    }
    EXPECT_LT(best, 100) << "the event loop stopped for " << best << " ms";
}

}  // namespace
