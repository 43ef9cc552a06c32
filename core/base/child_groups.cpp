/*
 * Keeps the registered groups in 32 atomic slots, 0 marking a free one, so that registering,
 * unregistering and killing need neither a lock nor an allocation.
 */
#include "base/child_groups.h"

#include <array>
#include <atomic>
#include <csignal>

namespace {

// A fixed table of lock-free slots: a handler may read it at any moment.
std::array<std::atomic<pid_t>, 32> groups{};
static_assert(std::atomic<pid_t>::is_always_lock_free, "read from a signal handler");

}  // namespace

void RegisterChildGroup(pid_t group) noexcept
{
    for (std::atomic<pid_t>& slot : groups) {
        pid_t empty = 0;
        // The exchange succeeds only while the slot is still 0, so two threads cannot claim the
        // same one.
        if (slot.compare_exchange_strong(empty, group))
            return;
    }
}

void UnregisterChildGroup(pid_t group) noexcept
{
    for (std::atomic<pid_t>& slot : groups) {
        pid_t expected = group;
        if (slot.compare_exchange_strong(expected, 0))
            return;
    }
}

void KillChildGroups() noexcept
{
    for (const std::atomic<pid_t>& slot : groups) {
        const pid_t group = slot.load();
        // A free slot must be skipped: kill with 0 would signal the caller's own group.
        if (group > 0)
            ::kill(-group, SIGKILL);
    }
}
