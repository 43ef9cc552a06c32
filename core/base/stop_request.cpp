/*
 * Combines a flag that is never cleared with a count of living deferrals. With two deferrals
 * alive, a request stays hidden until both are gone, then shows.
 */
#include "base/stop_request.h"

#include <atomic>

namespace {

std::atomic<bool> stopRequested{false};
std::atomic<int> deferrals{0};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

}  // namespace

void RequestStop() noexcept
{
    stopRequested.store(true);
}

bool StopRequested() noexcept
{
    return stopRequested.load() && deferrals.load() == 0;
}

StopDeferral::StopDeferral() noexcept
{
    ++deferrals;
}

StopDeferral::~StopDeferral()
{
    --deferrals;
}

void ThrowIfStopRequested()
{
    if (StopRequested())
        throw StoppedError();
}
