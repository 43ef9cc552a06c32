// A retired engine's process group is ended and reaped whole: also the
// helpers whose parent died first, which would otherwise wait as zombies
// for an init that may never reap them (as in many containers).

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include "browser/engine/engine_reaper.h"
#include "browser/engine/process_table.h"
#include "support/wait_until.h"

namespace {

// A group like an engine's: a leader with helpers of its own, and a helper
// of a helper, all sleeping.
pid_t StartGroupOfHelpers()
{
    const pid_t leader = ::fork();
    if (leader == 0) {
        ::setpgid(0, 0);
        for (int i = 0; i < 3; ++i) {
            if (::fork() == 0) {
                if (i == 2 && ::fork() == 0)
                    ::execl("/bin/sleep", "sleep", "60", static_cast<char*>(nullptr));
                ::execl("/bin/sleep", "sleep", "60", static_cast<char*>(nullptr));
                ::_exit(127);
            }
        }
        ::execl("/bin/sleep", "sleep", "60", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    if (leader > 0)
        ::setpgid(leader, leader);
    return leader;
}

bool GroupHasMembers(pid_t group)
{
    return ::kill(-group, 0) == 0 || errno != ESRCH;
}

TEST(EngineReaper, EndsTheWholeGroupLeavingNoZombie)
{
    for (const bool fromTheLoop : {true, false}) {
        SCOPED_TRACE(fromTheLoop ? "reaped from the event loop" : "reaped at the end");
        const pid_t group = StartGroupOfHelpers();
        ASSERT_GT(group, 0);
        // Every helper has started once the group holds five processes.
        ASSERT_TRUE(WaitUntil(
            [group] {
                int members = 0;
                for (const ProcessEntry& entry : ProcessTable())
                    members += entry.group == group && entry.alive;
                return members >= 5;
            },
            10000));
        EngineReaper::Retire(group, nullptr);
        if (fromTheLoop) {
            EXPECT_TRUE(WaitUntil([] { return EngineReaper::Pending() == 0; }, 10000));
        } else {
            EngineReaper::ReapAll(10000);
        }
        EXPECT_EQ(EngineReaper::Pending(), 0);
        // Not even a zombie of the group is left, so the group is gone.
        EXPECT_FALSE(GroupHasMembers(group));
    }
}

}  // namespace
