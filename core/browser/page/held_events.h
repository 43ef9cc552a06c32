#pragma once

#include <deque>
#include <functional>
#include <memory>

// The control's events on their way to its listeners. While the control
// measures a finished document or draws, later events wait here and are
// delivered afterwards, in their order, so a handler always runs to its end
// before the next event of the control reaches anyone.
class HeldEvents {
public:
    HeldEvents() = default;
    ~HeldEvents();
    HeldEvents(const HeldEvents&) = delete;
    HeldEvents& operator=(const HeldEvents&) = delete;

    // Queues event last (or first), then delivers what may go.
    void Post(std::function<void()> event);
    void PostFirst(std::function<void()> event);

    // A hold keeps every event waiting until it is released.
    void Hold() { ++holds_; }
    void Release();

    // Delivers waiting events while nothing holds them. An event may destroy
    // the queue's owner; delivery then stops.
    void Flush();

    // Forgets every waiting event and every hold: what they belonged to is
    // over.
    void Clear();

private:
    std::deque<std::function<void()>> events_;
    int holds_ = 0;
    bool flushing_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
