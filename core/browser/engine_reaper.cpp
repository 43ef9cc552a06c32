#include "browser/engine_reaper.h"

#include "browser/process_table.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <sys/wait.h>
#include <thread>
#include <vector>

namespace {

// SIGKILL cannot be caught: a killed engine is usually gone within
// milliseconds. The polls start fast and slow down for stragglers.
constexpr int kFirstPollMs = 2;
constexpr int kLongestPollMs = 200;
constexpr int kExitDeadlineMs = 5000;

struct Retired {
    pid_t group = -1;
    std::unique_ptr<QTemporaryDir> profile;
    bool leaderReaped = false;
};

struct State {
    std::vector<Retired> retired;
    std::unique_ptr<QTimer> timer;
    int pollMs = kFirstPollMs;
    bool hooked = false;
};

// Never destroyed: the exit hooks use it while static objects go away.
State& Reaper()
{
    static State* const state = new State;
    return *state;
}

// True once nothing of the group runs any more.
bool Gone(Retired& engine)
{
    if (!engine.leaderReaped) {
        const pid_t done = ::waitpid(engine.group, nullptr, WNOHANG);
        if (done == engine.group || (done < 0 && errno == ECHILD))
            engine.leaderReaped = true;
        else
            return false;
    }
    if (::kill(-engine.group, 0) != 0 && errno == ESRCH)
        return true;
    // Helpers orphaned by the browser are reaped by their new parent; until
    // then they are zombies, which hold nothing.
    if (LiveProcessesInGroup(engine.group) == 0)
        return true;
    ::kill(-engine.group, SIGKILL);  // one started after the first kill
    return false;
}

// Removes what is gone; its profile folder goes with it.
void Sweep()
{
    std::erase_if(Reaper().retired, Gone);
}

void Poll()
{
    State& state = Reaper();
    Sweep();
    if (state.retired.empty()) {
        state.pollMs = kFirstPollMs;
        return;
    }
    state.pollMs = std::min(state.pollMs * 2, kLongestPollMs);
    state.timer->start(state.pollMs);
}

void AtProgramEnd()
{
    State& state = Reaper();
    EngineReaper::ReapAll(kExitDeadlineMs);
    state.timer.reset();  // while the event loop's dispatcher still exists
    state.hooked = false;
}

void HookProgramEnd()
{
    State& state = Reaper();
    if (state.hooked)
        return;
    state.hooked = true;
    qAddPostRoutine(AtProgramEnd);
    static const bool atExit = [] {
        std::atexit([] { EngineReaper::ReapAll(kExitDeadlineMs); });
        return true;
    }();
    (void)atExit;
}

}  // namespace

namespace EngineReaper {

void Retire(pid_t group, std::unique_ptr<QTemporaryDir> profile)
{
    if (group <= 0)
        return;
    ::kill(-group, SIGKILL);
    ::kill(group, SIGKILL);
    State& state = Reaper();
    state.retired.push_back({group, std::move(profile), false});
    if (!QCoreApplication::instance()) {
        ReapAll(kExitDeadlineMs);
        return;
    }
    HookProgramEnd();
    if (!state.timer) {
        state.timer = std::make_unique<QTimer>();
        state.timer->setSingleShot(true);
        QObject::connect(state.timer.get(), &QTimer::timeout, Poll);
    }
    if (!state.timer->isActive()) {
        state.pollMs = kFirstPollMs;
        state.timer->start(state.pollMs);
    }
}

int Pending()
{
    return int(Reaper().retired.size());
}

void ReapAll(int deadlineMs)
{
    State& state = Reaper();
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        Sweep();
        if (state.retired.empty() || clock.elapsed() >= deadlineMs)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    state.retired.clear();
    if (state.timer)
        state.timer->stop();
}

}  // namespace EngineReaper
