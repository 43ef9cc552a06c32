#include "browser/engine/chromium_process.h"

#include "browser/engine/engine_error_tail.h"
#include "browser/engine/engine_reaper.h"
#include "base/capture_error.h"
#include "base/child_groups.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// The flags that keep the engine quiet on a closed network and lean to start.
const char* const kEngineFlags[] = {
    "--headless",
    "--remote-debugging-pipe",
    "--no-first-run",
    "--no-default-browser-check",
    "--disable-background-networking",
    "--disable-component-update",
    "--disable-sync",
    "--disable-default-apps",
    "--disable-extensions",
    "--disable-gpu",
    "--hide-scrollbars",
    "--run-all-compositor-stages-before-draw",
    "--mute-audio",
    "--disable-breakpad",
    "--disable-crash-reporter",
    "--password-store=basic",
    "--use-mock-keychain",
    // Keeps every frame of a page in one renderer, so one session sees all
    // of the page's frames, their loads and their failures.
    "--disable-features=IsolateOrigins,site-per-process,Translate,MediaRouter,OptimizationHints",
    // The network service runs inside the browser rather than in a process
    // of its own, which every engine would otherwise start before its first
    // page can load (about a tenth of a one-page run).
    "--enable-features=NetworkServiceInProcess2",
};

void CloseFd(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

}  // namespace

QStringList ChromiumProcess::DefaultCandidates()
{
    return {"/usr/lib/chromium/chromium-headless-shell", "/usr/bin/chromium-headless-shell",
            "/usr/lib/chromium/chromium", "/usr/bin/chromium"};
}

QString ChromiumProcess::Locate(const QStringList& candidates)
{
    for (const QString& candidate : candidates) {
        const QFileInfo info(candidate);
        if (info.isFile() && info.isExecutable())
            return info.absoluteFilePath();
    }
    return {};
}

QString ChromiumProcess::ProfilePrefix()
{
    return QStringLiteral("pixelpress-engine-");
}

// A program killed outright cannot remove its profile; the next one does,
// for every profile whose owner process is gone.
void ChromiumProcess::RemoveStaleProfiles()
{
    const QDir temp(QDir::tempPath());
    const auto entries = temp.entryInfoList({ProfilePrefix() + "*"}, QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        const QString rest = entry.fileName().mid(ProfilePrefix().size());
        bool isNumber = false;
        const qint64 owner = rest.section('-', 0, 0).toLongLong(&isNumber);
        if (!isNumber || owner <= 0 || entry.ownerId() != ::getuid())
            continue;
        if (::kill(pid_t(owner), 0) == 0 || errno != ESRCH)
            continue;
        QDir(entry.absoluteFilePath()).removeRecursively();
    }
}

bool ChromiumProcess::RunsOffTheRecord(const QString& program)
{
    return QFileInfo(program).fileName() == QLatin1String(kPreferredPackage);
}

ChromiumProcess::ChromiumProcess(const QString& program, const QStringList& extraFlags) : program_(program)
{
    // The headless shell keeps everything in memory unless given a profile;
    // the full browser would use the user's own profile without one.
    if (!RunsOffTheRecord(program)) {
        RemoveStaleProfiles();
        profile_ = std::make_unique<QTemporaryDir>(
            QDir::temp().filePath(ProfilePrefix() + QString::number(::getpid()) + "-XXXXXX"));
        if (!profile_->isValid())
            throw CaptureError(
                QStringLiteral("Cannot create a profile folder for the web engine: %1").arg(profile_->errorString()));
    }

    // Everything the child needs is prepared before fork: after it, only
    // async-signal-safe calls are allowed.
    std::vector<QByteArray> argStore;
    argStore.push_back(program.toLocal8Bit());
    for (const char* flag : kEngineFlags)
        argStore.emplace_back(flag);
    if (profile_)
        argStore.push_back("--user-data-dir=" + QFile::encodeName(profile_->path()));
    for (const QString& flag : extraFlags) {
        if (flag == QLatin1String(kOurFramesFlag)) {
            if (!RunsOffTheRecord(program))
                continue;
            allFramesOurs_ = true;
        }
        argStore.push_back(flag.toLocal8Bit());
    }
    // Chromium refuses its sandbox as root; only then do we go without.
    if (::geteuid() == 0)
        argStore.emplace_back("--no-sandbox");
    argStore.emplace_back("about:blank");
    std::vector<char*> argv;
    for (QByteArray& arg : argStore)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    int toBrowser[2];
    int fromBrowser[2];
    if (::pipe2(toBrowser, O_CLOEXEC) != 0)
        throw CaptureError(QStringLiteral("Cannot start the web engine: %1").arg(strerror(errno)));
    if (::pipe2(fromBrowser, O_CLOEXEC) != 0) {
        const int saved = errno;
        ::close(toBrowser[0]);
        ::close(toBrowser[1]);
        throw CaptureError(QStringLiteral("Cannot start the web engine: %1").arg(strerror(saved)));
    }
    const int devNull = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    // The engine's standard error, kept for the reason when it dies; its end
    // does not block, so an engine that writes while we are busy loses lines
    // instead of waiting. Without the pipe it goes to /dev/null.
    int errors[2] = {-1, -1};
    if (::pipe2(errors, O_CLOEXEC | O_NONBLOCK) != 0)
        errors[0] = errors[1] = -1;
    const pid_t parent = ::getpid();

    // No signal is handled between fork and exec: the child would run the
    // parent's handlers (and speak for the parent through their pipes).
    sigset_t all;
    sigset_t before;
    sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &before);
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Child. Its own process group, so that the browser and every helper
        // it starts can be ended together.
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent)
            ::_exit(127);  // the parent died before the request took hold
        for (int signal = 1; signal < NSIG; ++signal) {
            struct sigaction action {};
            if (::sigaction(signal, nullptr, &action) == 0 && action.sa_handler != SIG_DFL
                && action.sa_handler != SIG_IGN) {
                action.sa_handler = SIG_DFL;
                action.sa_flags = 0;
                ::sigaction(signal, &action, nullptr);
            }
        }
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        const int commands = ::fcntl(toBrowser[0], F_DUPFD, 10);
        const int replies = ::fcntl(fromBrowser[1], F_DUPFD, 10);
        int errorOut = errors[1] >= 0 ? ::fcntl(errors[1], F_DUPFD, 10) : -1;
        if (errorOut < 0)
            errorOut = devNull;
        if (commands < 0 || replies < 0 || ::dup2(commands, 3) < 0 || ::dup2(replies, 4) < 0)
            ::_exit(127);
        if (devNull >= 0) {
            ::dup2(devNull, 0);
            ::dup2(devNull, 1);
        }
        if (errorOut >= 0)
            ::dup2(errorOut, 2);
        ::syscall(SYS_close_range, 5U, ~0U, 0U);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }

    const int forkErrno = errno;
    // Also set from here, so that a kill of the group can never miss the
    // child because it had not yet run.
    if (pid > 0) {
        ::setpgid(pid, pid);
        RegisterChildGroup(pid);
    }
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    if (devNull >= 0)
        ::close(devNull);
    ::close(toBrowser[0]);
    ::close(fromBrowser[1]);
    CloseFd(errors[1]);
    if (pid < 0) {
        ::close(toBrowser[1]);
        ::close(fromBrowser[0]);
        CloseFd(errors[0]);
        throw CaptureError(QStringLiteral("Cannot start the web engine: %1").arg(strerror(forkErrno)));
    }
    errorFd_ = errors[0];
    if (QCoreApplication::instance())
        WatchErrors();
    pid_ = pid;
    writeFd_ = toBrowser[1];
    readFd_ = fromBrowser[0];
}

void ChromiumProcess::WatchErrors()
{
    if (errorFd_ >= 0 && !errors_)
        errors_ = std::make_unique<EngineErrorTail>(std::exchange(errorFd_, -1));
}

ChromiumProcess::~ChromiumProcess()
{
    errors_.reset();
    CloseFd(errorFd_);
    CloseFd(writeFd_);
    CloseFd(readFd_);
    // The profile goes only after the browser, so nothing writes into it.
    EngineReaper::Retire(pid_, std::move(profile_));
}

bool ChromiumProcess::HasExited() const
{
    siginfo_t info{};
    return ::waitid(P_PID, id_t(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid_;
}

QString ChromiumProcess::LastErrorLine()
{
    return errors_ ? errors_->FirstMeaningfulLine() : QString();
}

QByteArray ChromiumProcess::TakeNewErrorOutput()
{
    return errors_ ? errors_->TakeNewOutput() : QByteArray();
}

int ChromiumProcess::TakeWriteFd()
{
    return std::exchange(writeFd_, -1);
}

int ChromiumProcess::TakeReadFd()
{
    return std::exchange(readFd_, -1);
}
