#include "browser/engine/engine_reaper.h"

#include "base/child_groups.h"

#include "browser/engine/process_table.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// SIGKILL cannot be caught: a killed engine is usually gone within
// milliseconds. The polls start fast and slow down for stragglers.
constexpr int kFirstPollMs = 2;
constexpr int kLongestPollMs = 200;
// The profile is removed a little at a time, so the loop runs in between.
constexpr int kRemovalSliceMs = 5;
constexpr int kExitDeadlineMs = 5000;
// How long helpers of a group get to go before their zombies are told apart
// from live processes in /proc.
constexpr int kOrphansElsewhereMs = 100;

struct Retired {
    pid_t group = -1;
    QString profile;
    bool leaderReaped = false;
    bool processesGone = false;
    bool listed = false;
    QElapsedTimer since;
    // What is left of the profile, removed from the back: files, then
    // folders deepest first, then the profile folder itself.
    std::vector<QString> doomed;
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

// While engines are being ended, the helpers their browser leaves behind
// are adopted by this process instead of by init (which need not reap them
// soon, or at all, in a container), so the group can be reaped here and its
// end seen without looking through /proc.
void AdoptOrphans(bool adopt)
{
    ::prctl(PR_SET_CHILD_SUBREAPER, adopt ? 1UL : 0UL, 0UL, 0UL, 0UL);
}

// The members of the group that keep it from being gone: the live ones and
// the zombies whose parent is this process.
int MembersToReap(pid_t group)
{
    const pid_t self = ::getpid();
    int count = 0;
    for (const ProcessEntry& entry : ProcessTable())
        count += entry.group == group && (entry.alive || entry.parent == self);
    return count;
}

bool ProcessesGone(Retired& engine)
{
    if (engine.processesGone)
        return true;
    // The browser and every adopted helper of its group that has ended.
    while (::waitpid(-engine.group, nullptr, WNOHANG) > 0) {
    }
    if (!engine.leaderReaped) {
        const pid_t done = ::waitpid(engine.group, nullptr, WNOHANG);
        if (done == engine.group || (done < 0 && errno == ECHILD))
            engine.leaderReaped = true;
        else
            return false;
    }
    engine.processesGone = ::kill(-engine.group, 0) != 0 && errno == ESRCH;
    // Helpers orphaned before the engine was retired (a browser that died
    // on its own) belong to init and may stay zombies; zombies hold nothing,
    // so after a while only the live ones count, and the zombies adopted
    // here, which the next poll reaps (a helper may end between the reaping
    // above and the look at /proc).
    if (!engine.processesGone && engine.since.elapsed() >= kOrphansElsewhereMs)
        engine.processesGone = MembersToReap(engine.group) == 0;
    if (!engine.processesGone)
        ::kill(-engine.group, SIGKILL);  // one started after the first kill
    else
        UnregisterChildGroup(engine.group);
    return engine.processesGone;
}

// Removes the profile for about sliceMs (all of it when sliceMs < 0); true
// once nothing of it is left.
bool RemoveProfile(Retired& engine, int sliceMs)
{
    if (engine.profile.isEmpty())
        return true;
    QElapsedTimer clock;
    clock.start();
    if (!engine.listed) {
        engine.listed = true;
        std::vector<QString> folders;
        std::vector<QString> files;
        QDirIterator it(engine.profile, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QFileInfo entry = it.nextFileInfo();
            (entry.isDir() && !entry.isSymLink() ? folders : files).push_back(entry.filePath());
        }
        // A folder's path is longer than its parent's: sorted by length, the
        // deepest come last, and are removed first.
        std::sort(folders.begin(), folders.end(),
                  [](const QString& a, const QString& b) { return a.size() < b.size(); });
        engine.doomed.push_back(engine.profile);
        engine.doomed.insert(engine.doomed.end(), folders.begin(), folders.end());
        engine.doomed.insert(engine.doomed.end(), files.begin(), files.end());
    }
    while (!engine.doomed.empty()) {
        if (sliceMs >= 0 && clock.elapsed() >= sliceMs)
            return false;
        const QString path = std::move(engine.doomed.back());
        engine.doomed.pop_back();
        // Whichever applies succeeds; what cannot be removed is left, never
        // retried forever.
        if (!QFile::remove(path))
            QDir().rmdir(path);
    }
    return true;
}

// Ends what can be ended now; true when nothing is left.
bool Sweep(int sliceMs)
{
    std::erase_if(Reaper().retired,
                  [sliceMs](Retired& engine) { return ProcessesGone(engine) && RemoveProfile(engine, sliceMs); });
    const bool allGone = Reaper().retired.empty();
    if (allGone)
        AdoptOrphans(false);
    return allGone;
}

void Poll()
{
    State& state = Reaper();
    if (Sweep(kRemovalSliceMs)) {
        state.pollMs = kFirstPollMs;
        return;
    }
    const bool removing = std::any_of(state.retired.begin(), state.retired.end(),
                                      [](const Retired& engine) { return engine.processesGone; });
    if (removing) {
        state.timer->start(0);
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
    AdoptOrphans(true);
    ::kill(-group, SIGKILL);
    ::kill(group, SIGKILL);
    State& state = Reaper();
    Retired engine;
    engine.group = group;
    engine.since.start();
    if (profile) {
        profile->setAutoRemove(false);
        engine.profile = profile->path();
    }
    state.retired.push_back(std::move(engine));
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
    while (!Sweep(-1) && clock.elapsed() < deadlineMs)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Past the deadline the profiles go all the same.
    for (Retired& engine : state.retired)
        RemoveProfile(engine, -1);
    state.retired.clear();
    AdoptOrphans(false);
    if (state.timer)
        state.timer->stop();
}

}  // namespace EngineReaper
