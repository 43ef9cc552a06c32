#include "browser/page/frame_pump.h"

#include <QPointer>

#include <utility>

namespace {

// 60 frames a second, as the display the page was written for.
constexpr int kFrameIntervalMs = 16;
constexpr double kFrameIntervalExactMs = 1000.0 / 60;
// A page whose main thread is held (a dialog, a long script) answers its
// frame late; the pump only waits, the engine's own health is watched by
// the connection.
constexpr int kFrameDeadlineMs = 10000;

}  // namespace

FramePump::FramePump(PageSession session, QObject* parent) : QObject(parent), session_(std::move(session))
{
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(kFrameIntervalMs);
    connect(&timer_, &QTimer::timeout, this, &FramePump::Tick);
}

void FramePump::Run()
{
    if (running_)
        return;
    running_ = true;
    Tick();
    timer_.start();
}

void FramePump::Pause(std::function<void()> idle)
{
    running_ = false;
    timer_.stop();
    if (!idle)
        return;
    if (inFlight_)
        whenIdle_.push_back(std::move(idle));
    else
        QTimer::singleShot(0, this, std::move(idle));
}

void FramePump::Tick()
{
    if (!running_ || inFlight_ || session_.IsGone())
        return;
    inFlight_ = true;
    session_.Send(
        "HeadlessExperimental.beginFrame", {{"interval", kFrameIntervalExactMs}},
        [self = QPointer<FramePump>(this)](const DevToolsReply&) {
            if (self)
                self->Answered();
        },
        kFrameDeadlineMs);
}

void FramePump::Answered()
{
    inFlight_ = false;
    if (running_)
        return;
    for (std::function<void()>& idle : std::exchange(whenIdle_, {}))
        idle();
}

void FramePump::Capture(const QJsonObject& screenshot, PageSession::ReplyHandler handler, int deadlineMs)
{
    inFlight_ = true;
    session_.SendForData(
        "HeadlessExperimental.beginFrame", {{"interval", kFrameIntervalExactMs}, {"screenshot", screenshot}},
        [self = QPointer<FramePump>(this), handler = std::move(handler)](const DevToolsReply& reply) {
            if (self)
                self->inFlight_ = false;
            handler(reply);
        },
        deadlineMs, DevToolsConnection::DataField::Screenshot);
}
