#pragma once

#include "browser/page/page_session.h"

#include <QJsonObject>
#include <QObject>
#include <QTimer>

#include <functional>
#include <vector>

// The frames of a page that draws only when asked (PageTarget::framesOurs):
// while it runs, the page is given a frame at the display's pace, the next
// one only once the engine has answered the one before, so that its loads,
// animation frames, observers and captures go on as on a page that draws
// its own. Paused, the page draws nothing and costs nothing; a frame of our
// own with a picture of the viewport is then asked for with Capture.
class FramePump final : public QObject {
public:
    explicit FramePump(PageSession session, QObject* parent = nullptr);
    FramePump(const FramePump&) = delete;
    FramePump& operator=(const FramePump&) = delete;

    void Run();
    // No frame is asked for any more; idle, when given, is told once no
    // frame is in flight either (at once, from the event loop, if none is).
    void Pause(std::function<void()> idle = {});
    bool IsRunning() const { return running_; }
    // While a capture waits for frames, a running pump gives them back to
    // back, each once the one before has been answered, rather than at the
    // display's pace.
    void Hurry(bool hurry);

    // One frame with a picture of the viewport (the screenshot parameters of
    // HeadlessExperimental.beginFrame); only on a paused pump with no frame
    // in flight. The reply's screenshotData arrives decoded in its data.
    void Capture(const QJsonObject& screenshot, PageSession::ReplyHandler handler, int deadlineMs);

private:
    void Tick();
    void Answered();

    PageSession session_;
    QTimer timer_;
    bool running_ = false;
    bool inFlight_ = false;
    bool hurried_ = false;
    std::vector<std::function<void()>> whenIdle_;
};
