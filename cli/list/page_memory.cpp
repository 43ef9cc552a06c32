#include "list/page_memory.h"

#include <algorithm>

TPageMemory::TPageMemory(Room room, Go go) : room_(std::move(room)), go_(std::move(go))
{
}

bool TPageMemory::Fits(qint64 bytes) const
{
    if (held_.empty())
        return true;
    // A picture being drawn counts whole: the room shows only the part of it
    // drawn so far, and counting that part twice errs on the safe side.
    qint64 others = 0;
    for (const auto& [page, held] : held_)
        others += held;
    return bytes <= room_() - others;
}

void TPageMemory::Forget(const void* page)
{
    held_.erase(page);
    waiting_.erase(std::remove_if(waiting_.begin(), waiting_.end(),
                                  [page](const Waiter& waiter) { return waiter.page == page; }),
                   waiting_.end());
}

bool TPageMemory::Ask(const void* page, qint64 bytes, Resume resume)
{
    Forget(page);
    // No page overtakes one that waits, so a large picture is not starved
    // by smaller ones.
    if (waiting_.empty() && Fits(bytes)) {
        held_[page] = bytes;
        return true;
    }
    waiting_.push_back({page, bytes, std::move(resume)});
    LetWaitersGo();
    return false;
}

void TPageMemory::Drawn(const void* page)
{
    if (const auto held = held_.find(page); held != held_.end()) {
        held->second = 0;
        LetWaitersGo();
    }
}

void TPageMemory::Release(const void* page)
{
    Forget(page);
    LetWaitersGo();
}

void TPageMemory::LetWaitersGo()
{
    while (!waiting_.empty() && Fits(waiting_.front().bytes)) {
        Waiter waiter = std::move(waiting_.front());
        waiting_.pop_front();
        held_[waiter.page] = waiter.bytes;
        go_(waiter.page, std::move(waiter.resume));
    }
}
