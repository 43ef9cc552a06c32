#include "browser/engine/browser_engine.h"
#include "browser/engine/chromium_process.h"
#include "browser/page/frame_pump.h"
#include "browser/page/png_tile.h"
#include "support/engine_fixture.h"
#include "support/test_http_server.h"
#include "support/wait_until.h"

#include <QElapsedTimer>
#include <QImage>

#include <gtest/gtest.h>

#include <optional>

namespace {

constexpr int kDeadlineMs = 30000;

// Counts the animation frames the page is given; each draws it anew.
constexpr char kCountingPage[] =
    "<body style='margin:0;background:#0000ff'><script>window.framesSeen = 0;"
    "requestAnimationFrame(function tick() { ++window.framesSeen; requestAnimationFrame(tick); });"
    "</script></body>";

QJsonValue Evaluate(const PageSession& session, const QString& expression)
{
    std::optional<QJsonValue> value;
    session.Send("Runtime.evaluate", {{"expression", expression}, {"returnByValue", true}},
                 [&](const DevToolsReply& reply) {
                     value = reply.ok ? reply.result.value("result").toObject().value("value") : QJsonValue();
                 });
    WaitUntil([&] { return value.has_value(); }, kDeadlineMs);
    return value.value_or(QJsonValue());
}

// Asks until the page answers expression with true, or the deadline passes.
bool EvaluatesTrue(const PageSession& session, const QString& expression)
{
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < kDeadlineMs) {
        if (Evaluate(session, expression).toBool())
            return true;
        WaitUntil([] { return false; }, 20);
    }
    return false;
}

class FramePumpTest : public EngineTest {
protected:
    // An engine of our own that can make pages under our frames, or null.
    std::shared_ptr<BrowserEngine> StartEngine()
    {
        const QString program = ChromiumProcess::Locate(ChromiumProcess::DefaultCandidates());
        if (!ChromiumProcess::RunsOffTheRecord(program))
            return nullptr;
        auto engine = std::make_shared<BrowserEngine>(program);
        groups_.insert(engine->ProcessId());
        return engine;
    }

    // A page of engine under our frames, in a context of its own when
    // contextId is given, loaded with the counting page.
    std::optional<PageSession> CountingPage(BrowserEngine& engine, const QString& contextId = {})
    {
        server.Serve("/count.html", kCountingPage);
        std::optional<PageTarget> page;
        std::optional<QString> failed;
        engine.CreatePage(
            contextId, &owner_,
            [&](const PageTarget* made, const QString& error) {
                if (made)
                    page = *made;
                else
                    failed = error;
            },
            true);
        if (!WaitUntil([&] { return page || failed; }, kDeadlineMs) || !page || !page->framesOurs)
            return std::nullopt;
        const PageSession session(engine.Connection(), *page);
        session.Send("Emulation.setDeviceMetricsOverride",
                     {{"width", 320}, {"height", 200}, {"deviceScaleFactor", 1}, {"mobile", false}});
        session.Send("Page.navigate", {{"url", server.Url("/count.html")}});
        if (!EvaluatesTrue(session, "document.readyState === 'complete' && 'framesSeen' in window"))
            return std::nullopt;
        return session;
    }

    static std::optional<DevToolsReply> CaptureFrame(FramePump& pump)
    {
        bool idle = false;
        pump.Pause([&] { idle = true; });
        if (!WaitUntil([&] { return idle; }, kDeadlineMs))
            return std::nullopt;
        std::optional<DevToolsReply> frame;
        pump.Capture(
            {{"format", "png"}}, [&](const DevToolsReply& reply) { frame = reply; }, kDeadlineMs);
        WaitUntil([&] { return frame.has_value(); }, kDeadlineMs);
        return frame;
    }

    TestHttpServer server;
    QObject owner_;
};

}  // namespace

// A page made under our frames draws nothing until given frames; the pump
// gives them while it runs, none once paused, and a frame asked for then
// draws the page once and brings its picture.
TEST_F(FramePumpTest, PageDrawsOnlyTheFramesItIsGiven)
{
    const std::shared_ptr<BrowserEngine> engine = StartEngine();
    if (!engine)
        GTEST_SKIP() << "pages on frames of our own need chromium-headless-shell";
    const std::optional<PageSession> session = CountingPage(*engine);
    ASSERT_TRUE(session);
    // The page has loaded without a frame, and has had none.
    EXPECT_EQ(Evaluate(*session, "window.framesSeen").toInt(-1), 0);

    FramePump pump(*session);
    pump.Run();
    EXPECT_TRUE(EvaluatesTrue(*session, "window.framesSeen >= 3"));
    bool idle = false;
    pump.Pause([&] { idle = true; });
    ASSERT_TRUE(WaitUntil([&] { return idle; }, kDeadlineMs));
    const int paused = Evaluate(*session, "window.framesSeen").toInt(-1);
    EXPECT_EQ(Evaluate(*session, "window.framesSeen").toInt(-1), paused);

    const std::optional<DevToolsReply> frame = CaptureFrame(pump);
    ASSERT_TRUE(frame);
    ASSERT_TRUE(frame->ok) << frame->error.toStdString();
    EXPECT_TRUE(PngHasSize(frame->data, {320, 200}));
    const QImage picture = QImage::fromData(frame->data, "PNG");
    ASSERT_EQ(picture.size(), QSize(320, 200));
    EXPECT_EQ(picture.pixel(160, 100), qRgb(0, 0, 255));
    EXPECT_EQ(Evaluate(*session, "window.framesSeen").toInt(-1), paused + 1);
}

// The engine takes one page's frame at a time (two at once end its GPU
// process): pages pumped together on one engine all go on and draw.
TEST_F(FramePumpTest, PagesPumpedTogetherOnOneEngineAllDraw)
{
    const std::shared_ptr<BrowserEngine> engine = StartEngine();
    if (!engine)
        GTEST_SKIP() << "pages on frames of our own need chromium-headless-shell";
    std::vector<PageSession> sessions;
    for (int i = 0; i < 3; ++i) {
        std::optional<QString> context;
        engine->CreateContext(&owner_, {}, [&](const QString& id, const QString&) { context = id; });
        ASSERT_TRUE(WaitUntil([&] { return context.has_value(); }, kDeadlineMs));
        const std::optional<PageSession> session = CountingPage(*engine, *context);
        ASSERT_TRUE(session);
        sessions.push_back(*session);
    }
    std::vector<std::unique_ptr<FramePump>> pumps;
    for (const PageSession& session : sessions) {
        pumps.push_back(std::make_unique<FramePump>(session));
        pumps.back()->Run();
    }
    for (const PageSession& session : sessions)
        EXPECT_TRUE(EvaluatesTrue(session, "window.framesSeen >= 30"));
    for (const std::unique_ptr<FramePump>& pump : pumps) {
        const std::optional<DevToolsReply> frame = CaptureFrame(*pump);
        ASSERT_TRUE(frame);
        EXPECT_TRUE(frame->ok) << frame->error.toStdString();
        EXPECT_TRUE(PngHasSize(frame->data, {320, 200}));
    }
    EXPECT_FALSE(engine->IsLost());
}
