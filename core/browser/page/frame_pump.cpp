#include "browser/page/frame_pump.h"

#include <QPointer>

#include <deque>
#include <utility>

namespace {

// 60 frames a second, as the display the page was written for.
constexpr int kFrameIntervalMs = 16;
constexpr double kFrameIntervalExactMs = 1000.0 / 60;
// A page whose main thread is held (a long script) answers its frame late;
// the pump only waits, the engine's own health is watched by the connection.
constexpr int kFrameDeadlineMs = 10000;

// The frames of every page of one engine, one at a time: the engine's
// compositor takes a frame of one page while none of another is being
// drawn, and ends its GPU process when given two at once.
class FrameLine final : public QObject {
public:
    explicit FrameLine(QObject* connection) : QObject(connection) { setObjectName(kName); }

    // The line of the engine whose connection is connection.
    static FrameLine& Of(QObject* connection)
    {
        if (auto* line = connection->findChild<FrameLine*>(kName, Qt::FindDirectChildrenOnly))
            return *line;
        return *new FrameLine(connection);
    }

    // Sends the frame once every frame asked for before has been answered;
    // nothing is sent once owner has gone (handler is told it failed).
    void Ask(QObject* owner, const PageSession& session, const QJsonObject& params, bool picture,
             PageSession::ReplyHandler handler, int deadlineMs)
    {
        waiting_.push_back(Frame{owner, session, params, picture, std::move(handler), deadlineMs});
        Next();
    }

private:
    static constexpr const char* kName = "frame-line";

    struct Frame {
        QPointer<QObject> owner;
        PageSession session;
        QJsonObject params;
        bool picture = false;
        PageSession::ReplyHandler handler;
        int deadlineMs = 0;
    };

    void Next()
    {
        while (!inFlight_ && !waiting_.empty()) {
            Frame frame = std::move(waiting_.front());
            waiting_.pop_front();
            if (!frame.owner || frame.session.IsGone()) {
                // Told from the event loop, never inside the asker's call.
                QTimer::singleShot(0, this, [handler = std::move(frame.handler)] {
                    handler(DevToolsReply::Failure(QStringLiteral("The web engine is not running")));
                });
                continue;
            }
            inFlight_ = true;
            auto answered = [line = QPointer<FrameLine>(this),
                             handler = std::move(frame.handler)](const DevToolsReply& reply) {
                if (line)
                    line->inFlight_ = false;
                handler(reply);
                if (line)
                    line->Next();
            };
            if (frame.picture)
                frame.session.SendForData("HeadlessExperimental.beginFrame", frame.params, std::move(answered),
                                          frame.deadlineMs, DevToolsConnection::DataField::Screenshot);
            else
                frame.session.Send("HeadlessExperimental.beginFrame", frame.params, std::move(answered),
                                   frame.deadlineMs);
        }
    }

    std::deque<Frame> waiting_;
    bool inFlight_ = false;
};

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

void FramePump::Hurry(bool hurry)
{
    hurried_ = hurry;
    if (hurry)
        Tick();
}

void FramePump::Tick()
{
    if (!running_ || inFlight_ || session_.IsGone())
        return;
    inFlight_ = true;
    FrameLine::Of(session_.Context())
        .Ask(
            this, session_, {{"interval", kFrameIntervalExactMs}}, false,
            [self = QPointer<FramePump>(this)](const DevToolsReply&) {
                if (self)
                    self->Answered();
            },
            kFrameDeadlineMs);
}

void FramePump::Answered()
{
    inFlight_ = false;
    if (running_) {
        if (hurried_)
            Tick();
        return;
    }
    for (std::function<void()>& idle : std::exchange(whenIdle_, {}))
        idle();
}

void FramePump::Capture(const QJsonObject& screenshot, PageSession::ReplyHandler handler, int deadlineMs)
{
    if (session_.IsGone()) {
        QTimer::singleShot(0, this, [handler = std::move(handler)] {
            handler(DevToolsReply::Failure(QStringLiteral("The web engine is not running")));
        });
        return;
    }
    inFlight_ = true;
    FrameLine::Of(session_.Context())
        .Ask(
            this, session_, {{"interval", kFrameIntervalExactMs}, {"screenshot", screenshot}}, true,
            [self = QPointer<FramePump>(this), handler = std::move(handler)](const DevToolsReply& reply) {
                // Whoever waits for the pump to go idle is told as after any frame.
                if (self)
                    self->Answered();
                handler(reply);
            },
            deadlineMs);
}
