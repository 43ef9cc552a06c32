/*
 * Sends and receives NUL-ended messages over two non-blocking pipe descriptors. Outgoing bytes
 * queue in outBuffer_, and WritePending drains it at once or, when the pipe is full, later from
 * the write notifier. Incoming chunks go through framer_, which hands whole messages to
 * MessageReceived. A failed write, an end of file and a call to Close meet in Close, which
 * releases the descriptors before it reports Closed.
 */
#include "browser/devtools/pipe_transport.h"

#include <QPointer>

#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

namespace {

void SetNonBlocking(int fd)
{
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0)
        fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

// A write to a pipe whose reader has gone raises SIGPIPE, which would end the
// whole program. Block it on this thread for the write and swallow a pending
// one, instead of changing the process-wide disposition.
ssize_t WriteWithoutSigpipe(int fd, const char* data, size_t size)
{
    sigset_t pipeSet;
    sigset_t oldSet;
    sigemptyset(&pipeSet);
    sigaddset(&pipeSet, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSet, &oldSet);
    ssize_t written = ::write(fd, data, size);
    // The signal calls below may overwrite errno, and WritePending decides by it, so it is saved
    // here and put back at the end.
    const int savedErrno = errno;
    if (written < 0 && savedErrno == EPIPE) {
        // A zero timeout polls: the loop ends as soon as no SIGPIPE is pending. This must come
        // before the old mask returns, or the pending signal would be delivered then.
        const timespec zero{0, 0};
        while (sigtimedwait(&pipeSet, nullptr, &zero) > 0) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &oldSet, nullptr);
    errno = savedErrno;
    return written;
}

}  // namespace

PipeTransport::PipeTransport(int writeFd, int readFd, QObject* parent)
    : DevToolsTransport(parent),
      writeFd_(writeFd),
      readFd_(readFd)
{
    SetNonBlocking(writeFd_);
    SetNonBlocking(readFd_);
    readNotifier_ = std::make_unique<QSocketNotifier>(readFd_, QSocketNotifier::Read);
    connect(readNotifier_.get(), &QSocketNotifier::activated, this, &PipeTransport::ReadAvailable);
    writeNotifier_ = std::make_unique<QSocketNotifier>(writeFd_, QSocketNotifier::Write);
    // A pipe with room counts as writable, so this notifier would fire on each turn of the event
    // loop. WritePending enables it while bytes wait.
    writeNotifier_->setEnabled(false);
    connect(writeNotifier_.get(), &QSocketNotifier::activated, this, &PipeTransport::WritePending);
}

PipeTransport::~PipeTransport()
{
    CloseFds();
}

void PipeTransport::Send(const QByteArray& message)
{
    if (!IsOpen())
        return;
    outBuffer_.append(message);
    outBuffer_.append('\0');
    WritePending();
}

void PipeTransport::Close()
{
    if (!IsOpen())
        return;
    CloseFds();
    if (!closedSignalled_) {
        closedSignalled_ = true;
        emit Closed();
    }
}

void PipeTransport::CloseFds()
{
    // The notifiers go first, so that they do not watch a descriptor number that is closed and
    // perhaps reused.
    readNotifier_.reset();
    writeNotifier_.reset();
    if (readFd_ >= 0)
        ::close(readFd_);
    if (writeFd_ >= 0)
        ::close(writeFd_);
    // IsOpen reads readFd_, and -1 also keeps the destructor from closing the descriptors a second
    // time after Close.
    readFd_ = -1;
    writeFd_ = -1;
    outBuffer_.clear();
}

void PipeTransport::WritePending()
{
    while (!outBuffer_.isEmpty() && writeFd_ >= 0) {
        const ssize_t n = WriteWithoutSigpipe(writeFd_, outBuffer_.constData(), size_t(outBuffer_.size()));
        if (n > 0) {
            // The pipe may take part of the queue: of 100000 bytes it may take 65536, and the next
            // pass tries the other 34464.
            outBuffer_.remove(0, qsizetype(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            writeNotifier_->setEnabled(true);
            return;
        }
        Close();
        return;
    }
    if (writeNotifier_)
        writeNotifier_->setEnabled(false);
}

void PipeTransport::ReadAvailable()
{
    // A receiver of MessageReceived may close or delete this transport. The lambda tests self
    // before it reads the member readFd_, and its false result makes framer_ and this loop stop
    // without touching either again.
    QPointer<PipeTransport> self(this);
    const auto deliver = [&](QByteArray message) {
        emit MessageReceived(message);
        return self && readFd_ >= 0;
    };
    char chunk[1 << 16];
    for (;;) {
        if (readFd_ < 0)
            return;
        const ssize_t n = ::read(readFd_, chunk, sizeof chunk);
        if (n > 0) {
            if (!framer_.Append(chunk, qsizetype(n), deliver))
                return;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // The pipe is drained; the read notifier calls again when more arrives.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        Close();  // end of file or a read error: the browser has gone
        return;
    }
}
