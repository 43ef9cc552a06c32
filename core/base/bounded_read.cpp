#include "base/bounded_read.h"

#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include "base/stop_request.h"

namespace {

// The longest single wait for bytes: a stop request is seen within it.
constexpr int kPollMs = 100;
constexpr qint64 kSliceBytes = 1024 * 1024;

// Closes the descriptor on every path.
struct Descriptor {
    int fd;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

}  // namespace

BoundedRead ReadBoundedFile(const QString& path, QDeadlineTimer deadline, qint64 limit)
{
    BoundedRead read;
    QElapsedTimer clock;
    clock.start();
    const Descriptor file{::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY)};
    if (file.fd < 0) {
        read.end = BoundedRead::End::Unopened;
        read.reason = QString::fromLocal8Bit(std::strerror(errno));
        return read;
    }
    // Read on while bytes come; wait only when there are none yet: a FIFO
    // whose writer left reads its end, one without a writer is waited for.
    bool readable = false;
    for (;;) {
        if (StopRequested()) {
            read.end = BoundedRead::End::Stopped;
            break;
        }
        if (deadline.hasExpired()) {
            read.end = BoundedRead::End::TimedOut;
            break;
        }
        // A FIFO without a writer is not ready (Linux reports no hang-up
        // before a writer came), so it is waited for, not read as empty.
        if (!readable) {
            pollfd ready{file.fd, POLLIN, 0};
            const int wait = int(std::min<qint64>(kPollMs, deadline.isForever() ? kPollMs : deadline.remainingTime()));
            const int polled = ::poll(&ready, 1, wait);
            if (polled < 0 && errno != EINTR) {
                read.end = BoundedRead::End::Unopened;
                read.reason = QString::fromLocal8Bit(std::strerror(errno));
                break;
            }
            if (polled <= 0)
                continue;
            readable = true;
        }
        const qsizetype before = read.bytes.size();
        read.bytes.resize(before + qsizetype(std::min(kSliceBytes, limit + 1 - before)));
        const ssize_t got = ::read(file.fd, read.bytes.data() + before, size_t(read.bytes.size() - before));
        read.bytes.resize(before + std::max<qsizetype>(got, 0));
        if (got == 0)
            break;
        if (got < 0) {
            if (errno == EAGAIN)
                readable = false;
            if (errno == EAGAIN || errno == EINTR)
                continue;
            read.end = BoundedRead::End::Unopened;
            read.reason = QString::fromLocal8Bit(std::strerror(errno));
            break;
        }
        if (read.bytes.size() > limit) {
            read.end = BoundedRead::End::TooLarge;
            break;
        }
    }
    read.waitedMs = clock.elapsed();
    if (read.end != BoundedRead::End::Read)
        read.bytes.clear();
    return read;
}

QString BoundedReadFailure(const BoundedRead& read, const QString& path, const QString& what)
{
    switch (read.end) {
    case BoundedRead::End::Read:
        return {};
    case BoundedRead::End::Unopened:
        return QStringLiteral("The %1 file \"%2\" cannot be read: %3").arg(what, path, read.reason);
    case BoundedRead::End::TooLarge:
        return QStringLiteral("%1 is larger than 16 MiB").arg(path);
    case BoundedRead::End::TimedOut:
        return QStringLiteral("The %1 file \"%2\" was not read to its end within %3 seconds")
            .arg(what, path, QString::number(double(read.waitedMs) / 1000, 'f', 1));
    case BoundedRead::End::Stopped:
        return QStringLiteral("Stopped on request");
    }
    return {};
}
