/*
 * Turns signals into a Qt signal through a pipe: the handler writes a byte, the notifier on the
 * read end calls Drain, and Drain emits the number kept in firstSignal. The pipe and the number
 * are shared by the whole process. Install must run before an object is constructed, or that
 * object listens to nothing.
 */
#include "termination_signals.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

#include "base/child_groups.h"
#include "base/stop_request.h"

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

volatile sig_atomic_t firstSignal = 0;
int wakeRead = -1;
int wakeWrite = -1;

void OnSignal(int signal)
{
    // A SIGINT (2) that follows a SIGTERM leaves with 130.
    if (firstSignal != 0) {
        // Asked twice: no cleaning up any more, only what must not outlive us.
        KillChildGroups();
        ::_exit(128 + signal);
    }
    firstSignal = signal;
    RequestStop();
    // write may change errno, which the interrupted code may be about to read.
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(wakeWrite, &byte, 1);
    errno = saved;
}

}  // namespace

void TTerminationSignals::Install()
{
    if (wakeWrite >= 0)
        return;
    int fds[2];
    // Non-blocking, so that neither the handler's write nor Drain's read loop can hang;
    // close-on-exec keeps the pipe out of started programs.
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;  // without a pipe the signals keep their default: the program ends
    // Both ends are stored before the handler that writes to them is installed.
    wakeRead = fds[0];
    wakeWrite = fds[1];
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : kSignals)
        ::sigaction(signal, &action, nullptr);
}

TTerminationSignals::TTerminationSignals(QObject* parent) : QObject(parent)
{
    if (wakeRead < 0)
        return;
    notifier_ = std::make_unique<QSocketNotifier>(wakeRead, QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &TTerminationSignals::Drain);
}

TTerminationSignals::~TTerminationSignals() = default;

int TTerminationSignals::Received()
{
    return firstSignal;
}

QString TTerminationSignals::Name(int signal)
{
    switch (signal) {
    case SIGINT:
        return QStringLiteral("SIGINT");
    case SIGTERM:
        return QStringLiteral("SIGTERM");
    case SIGHUP:
        return QStringLiteral("SIGHUP");
    default:
        return QStringLiteral("signal %1").arg(signal);
    }
}

void TTerminationSignals::Drain()
{
    char bytes[16];
    while (::read(wakeRead, bytes, sizeof bytes) > 0) {
    }
    // Only the first signal ends the run; a second never gets this far.
    notifier_->setEnabled(false);
    emit Arrived(firstSignal);
}
