#include "browser/page/held_events.h"

HeldEvents::~HeldEvents()
{
    *alive_ = false;
}

void HeldEvents::Post(std::function<void()> event)
{
    events_.push_back(std::move(event));
    Flush();
}

void HeldEvents::PostFirst(std::function<void()> event)
{
    events_.push_front(std::move(event));
    Flush();
}

void HeldEvents::Release()
{
    if (holds_ > 0)
        --holds_;
}

void HeldEvents::Clear()
{
    events_.clear();
    holds_ = 0;
}

void HeldEvents::Flush()
{
    if (flushing_)
        return;  // the outer flush goes on with what was added
    // Reset on every way out, an exception from a listener included, unless
    // the queue went away with its owner.
    struct Flushing {
        HeldEvents& queue;
        std::shared_ptr<bool> alive;
        ~Flushing()
        {
            if (*alive)
                queue.flushing_ = false;
        }
    } flushing{*this, alive_};
    flushing_ = true;
    while (holds_ == 0 && !events_.empty()) {
        const std::function<void()> event = std::move(events_.front());
        events_.pop_front();
        event();
        if (!*flushing.alive)
            return;
    }
}
