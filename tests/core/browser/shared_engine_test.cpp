#include "browser/engine/browser_engine.h"
#include "browser/engine/chromium_process.h"
#include "browser/devtools/devtools_connection.h"
#include "browser/web_browser.h"
#include "core/browser/browser_events.h"
#include "support/page_requests.h"
#include "support/engine_fixture.h"
#include "support/test_http_server.h"
#include "support/wait_until.h"

#include "base/capture_error.h"

#include <QJsonArray>

#include <csignal>
#include <optional>

// Several controls on one engine: each page in a browser context of its
// own, pages loading and drawing at the same time, nothing one page keeps
// seen by another, and no context left once the controls are gone.

namespace {

constexpr int kDeadlineMs = 60000;

// Sets a cookie and a stored value unless the page already sees some, and
// tells the server what it saw.
const QByteArray kKeepingPage = "<!doctype html><body style='margin:0;background:%1'><script>"
                                "const seen = 'c=' + document.cookie + '&s=' + (localStorage.getItem('who') || '');"
                                "document.cookie = 'who=%2; max-age=3600'; localStorage.setItem('who', '%2');"
                                "new Image().src = '/seen?' + seen;"
                                "</script>";

QByteArray KeepingPage(const char* colour, const char* who)
{
    return QByteArray(kKeepingPage).replace("%1", colour).replace("%2", who);
}

class SharedEngineTest : public EngineTest {
protected:
    std::shared_ptr<BrowserEngine> StartEngine()
    {
        auto engine = std::make_shared<BrowserEngine>(ChromiumProcess::Locate(ChromiumProcess::DefaultCandidates()));
        groups_.insert(engine->ProcessId());
        return engine;
    }

    // The browser contexts the engine has besides its default one.
    static std::optional<int> ContextCount(BrowserEngine& engine)
    {
        std::optional<int> count;
        engine.Connection().Call("Target.getBrowserContexts", {}, {}, [&](const DevToolsReply& reply) {
            count = reply.ok ? int(reply.result.value("browserContextIds").toArray().size()) : -1;
        });
        WaitUntil([&] { return count.has_value(); }, kDeadlineMs);
        return count;
    }

    static void Draw(TWebBrowserActiveX& browser, QImage& picture, std::optional<QString>& drawn)
    {
        browser.SetSize(picture.width(), picture.height());
        browser.Draw(picture, [&drawn](const Result<void>& done) { drawn = done.FailureText(); });
    }

    TestHttpServer server;
};

TEST_F(SharedEngineTest, PagesOnOneEngineLoadAndDrawTogetherAndKeepNothingOfEachOther)
{
    server.Serve("/red", KeepingPage("#ff0000", "red"));
    server.Serve("/blue", KeepingPage("#0000ff", "blue"));
    server.Serve("/seen", "");
    std::shared_ptr<BrowserEngine> engine = StartEngine();

    TWebBrowserActiveX& red = MakeBrowser();
    TWebBrowserActiveX& blue = MakeBrowser();
    red.UseEngine(engine);
    blue.UseEngine(engine);
    BrowserEvents redEvents(red);
    BrowserEvents blueEvents(blue);
    red.Navigate2(RequestFor(server.Url("/red")));
    blue.Navigate2(RequestFor(server.Url("/blue")));
    EXPECT_EQ(red.EngineProcessId(), engine->ProcessId());
    EXPECT_EQ(blue.EngineProcessId(), engine->ProcessId());
    ASSERT_TRUE(WaitUntil([&] { return redEvents.TopLevelCompletions() == 1 && blueEvents.TopLevelCompletions() == 1; },
                          kDeadlineMs))
        << redEvents.log.join("\n").toStdString() << "\n"
        << blueEvents.log.join("\n").toStdString();

    QImage redPicture(64, 48, QImage::Format_RGB32);
    QImage bluePicture(64, 48, QImage::Format_RGB32);
    std::optional<QString> redDrawn;
    std::optional<QString> blueDrawn;
    Draw(red, redPicture, redDrawn);
    Draw(blue, bluePicture, blueDrawn);
    ASSERT_TRUE(WaitUntil([&] { return redDrawn && blueDrawn; }, kDeadlineMs));
    EXPECT_EQ(*redDrawn, QString());
    EXPECT_EQ(*blueDrawn, QString());
    EXPECT_EQ(redPicture.pixel(40, 30), qRgb(255, 0, 0));
    EXPECT_EQ(bluePicture.pixel(40, 30), qRgb(0, 0, 255));

    // A second page of the same control, and of the other one, after both
    // pages above had kept a cookie and a stored value for this very site.
    red.Navigate2(RequestFor(server.Url("/blue")));
    ASSERT_TRUE(WaitUntil([&] { return redEvents.TopLevelCompletions() == 2; }, kDeadlineMs));
    ASSERT_TRUE(WaitUntil([&] { return server.RequestCount("/seen") == 3; }, kDeadlineMs))
        << server.Requests().join(" ").toStdString();
    for (const QString& request : server.Requests())
        if (request.startsWith("/seen")) {
            EXPECT_EQ(request, "/seen?c=&s=");
        }
    EXPECT_TRUE(redEvents.failures.empty() && blueEvents.failures.empty());

    // Each control's current page still has its context; they go with the
    // controls, and the engine is left as it started.
    EXPECT_EQ(ContextCount(*engine), 2);
    browsers_.clear();
    EXPECT_EQ(ContextCount(*engine), 0);
    EXPECT_FALSE(engine->IsLost());
}

// A shared engine is its owner's to start and end: a control never starts
// one of its own in its place, and says so when it has gone.
TEST_F(SharedEngineTest, LostSharedEngineIsReportedAndNeverReplaced)
{
    server.Serve("/", "<p>one</p>");
    std::shared_ptr<BrowserEngine> engine = StartEngine();
    TWebBrowserActiveX& browser = MakeBrowser();
    browser.UseEngine(engine);
    BrowserEvents events(browser);
    browser.Navigate2(RequestFor(server.Url("/")));
    ASSERT_TRUE(WaitUntil([&] { return events.TopLevelCompletions() == 1; }, kDeadlineMs));

    server.Hang("/hang");
    browser.Navigate2(RequestFor(server.Url("/hang")));
    ::kill(pid_t(engine->ProcessId()), SIGKILL);
    // The engine is at fault, not the page: an engine failure, no navigation error.
    ASSERT_TRUE(WaitUntil([&] { return !events.engineFailures.empty(); }, kDeadlineMs))
        << events.log.join("\n").toStdString();
    EXPECT_TRUE(events.failures.empty());
    EXPECT_TRUE(engine->IsLost());
    EXPECT_THROW(browser.Navigate2(RequestFor(server.Url("/"))), CaptureError);
    EXPECT_EQ(browser.EngineProcessId(), -1);
}

}  // namespace
