/*
 * Turns the bytes of a descriptor into numbered lines that wait in lines_ for NextLine. Open
 * passes a regular file through Take and End before it returns; for other input a notifier calls
 * ReadAvailable, which feeds Take until the input ends or fails and then calls End.
 */
#include "list_source.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// A regular file's lines are waiting on return and no Arrived follows for them, so the caller must
// ask NextLine without waiting for the signal.
std::unique_ptr<TListSource> TListSource::Open(const QString& path, QString& error, std::function<bool(int)> takes)
{
    std::unique_ptr<TListSource> source(new TListSource());
    source->takes_ = std::move(takes);
    if (path == u"-") {
        source->fd_ = STDIN_FILENO;
    } else {
        source->fd_ = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        if (source->fd_ < 0) {
            error = QStringLiteral("Cannot read the list \"%1\": %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
            return nullptr;
        }
        source->ownsFd_ = true;
    }
    // Zeroed, so that after a failed fstat() the mode does not pass for a directory and errno
    // gives the reason.
    struct stat info {};
    if (::fstat(source->fd_, &info) != 0 || S_ISDIR(info.st_mode)) {
        error = QStringLiteral("Cannot read the list \"%1\": %2")
                    .arg(path, QString::fromLocal8Bit(std::strerror(S_ISDIR(info.st_mode) ? EISDIR : errno)));
        return nullptr;
    }
    if (S_ISREG(info.st_mode)) {
        // A file on disk never keeps us waiting: read it whole.
        QFile file;
        if (!file.open(source->fd_, QIODevice::ReadOnly)) {
            error = QStringLiteral("Cannot read the list \"%1\": %2").arg(path, file.errorString());
            return nullptr;
        }
        const QByteArray bytes = file.readAll();
        // readAll() returns what it got even when it fails, so only error() tells a short read
        // from a whole file.
        if (file.error() != QFileDevice::NoError) {
            error = QStringLiteral("Cannot read the list \"%1\": %2").arg(path, file.errorString());
            return nullptr;
        }
        source->Take(bytes);
        source->End();
        return source;
    }
    source->notifier_ = std::make_unique<QSocketNotifier>(source->fd_, QSocketNotifier::Read);
    connect(source->notifier_.get(), &QSocketNotifier::activated, source.get(), &TListSource::ReadAvailable);
    return source;
}

TListSource::~TListSource()
{
    // The notifier goes first, as it must not watch a descriptor that is closed.
    notifier_.reset();
    if (ownsFd_)
        ::close(fd_);
}

std::optional<ListLine> TListSource::NextLine()
{
    if (lines_.empty())
        return std::nullopt;
    ListLine line = std::move(lines_.front());
    lines_.pop_front();
    return line;
}

void TListSource::Take(const QByteArray& bytes)
{
    partial_ += bytes;
    qsizetype start = 0;
    for (qsizetype end = partial_.indexOf('\n'); end >= 0; end = partial_.indexOf('\n', start)) {
        QByteArray line = partial_.mid(start, end - start);
        if (line.endsWith('\r'))
            line.chop(1);
        // Counted before any line is left out, so the numbers match the lines of the list itself.
        ++linesSeen_;
        // Decoded as a whole line, so a character split between two reads is not broken.
        QString text = QString::fromLocal8Bit(line);
        if (!text.trimmed().isEmpty() && (!takes_ || takes_(linesSeen_)))
            lines_.push_back({linesSeen_, std::move(text)});
        start = end + 1;
    }
    partial_.remove(0, start);
}

void TListSource::End()
{
    // The last line needs no line end.
    if (!partial_.isEmpty()) {
        Take("\n");
    }
    ended_ = true;
    notifier_.reset();
}

// The notifier says a read will not block: one read per turn of the loop.
void TListSource::ReadAvailable()
{
    char buffer[65536];
    const ssize_t got = ::read(fd_, buffer, sizeof buffer);
    // Not the end of the list: the notifier stays and calls again.
    if (got < 0 && (errno == EINTR || errno == EAGAIN))
        return;
    if (got > 0) {
        Take(QByteArray(buffer, got));
    } else {
        if (got < 0)
            readError_ = QStringLiteral("Cannot read the list further: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        End();
    }
    // Sent even when the bytes completed no line, so a receiver must expect NextLine to give
    // nothing.
    emit Arrived();
}
