/*
 * Walks through the paths in order, opening each without blocking and moving on once poll reports
 * something. A path with nothing yet gets a socket notifier, which resumes the walk from the event
 * loop. Only one path is watched at a time, and the callback is queued when the list is empty.
 */
#include "base/readable_wait.h"

#include <QFile>
#include <QTimer>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool Waits(const QString& path)
{
    struct stat status {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0
           && (S_ISFIFO(status.st_mode) || S_ISCHR(status.st_mode));
}

// The zero timeout makes poll return at once. A hang-up or error counts too, since a read would
// not block then either.
bool HasSomethingToRead(int fd)
{
    pollfd ready{fd, POLLIN, 0};
    return ::poll(&ready, 1, 0) > 0;
}

}  // namespace

QStringList ReadableWait::Waiting(const QStringList& paths)
{
    QStringList waiting;
    for (const QString& path : paths) {
        if (!Waits(path))
            continue;
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (fd < 0)
            continue;  // the read says why
        if (!HasSomethingToRead(fd))
            waiting << path;
        ::close(fd);
    }
    return waiting;
}

ReadableWait::ReadableWait(QStringList paths, std::function<void()> ready)
    : paths_(std::move(paths)),
      ready_(std::move(ready))
{
    Next();
}

ReadableWait::~ReadableWait()
{
    // The notifier must go before the descriptor it watches is closed.
    notifier_.reset();
    for (const int fd : fds_)
        ::close(fd);
}

void ReadableWait::Next()
{
    notifier_.reset();
    while (!paths_.isEmpty()) {
        const int fd = ::open(QFile::encodeName(paths_.front()).constData(),
                              O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        paths_.removeFirst();
        if (fd < 0)
            continue;
        fds_.push_back(fd);
        if (HasSomethingToRead(fd))
            continue;
        notifier_ = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        connect(notifier_.get(), &QSocketNotifier::activated, this, [this] {
            notifier_->setEnabled(false);
            Next();
        });
        return;
    }
    // Queued even when nothing had to wait, so ready never runs inside the constructor; with this
    // as context, destroying the object first cancels it.
    QTimer::singleShot(0, this, [this] {
        if (const auto ready = std::exchange(ready_, nullptr))
            ready();
    });
}
