#include "list/list_source.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

constexpr qsizetype kSliceBytes = 64 * 1024;
// Lines read ahead of the pages; more wait in the file or the pipe.
constexpr int kLinesAhead = 256;

QString CannotRead(const QString& path, const QString& why)
{
    return QStringLiteral("Cannot read the list \"%1\": %2").arg(path, why);
}

QString ErrnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QByteArray WithoutCarriageReturn(QByteArray line)
{
    if (line.endsWith('\r'))
        line.chop(1);
    return line;
}

bool IsBlank(const QByteArray& line)
{
    return QString::fromLocal8Bit(line).trimmed().isEmpty();
}

QString TooLongText(int lineNumber)
{
    return QStringLiteral("Line %1 of the list is longer than 1 MiB: not a list of pages.").arg(lineNumber);
}

// Cuts bytes into lines, partial holding the start of a line from earlier
// bytes: line(bytes) is called for each whole line, without its line end,
// until it returns false. Returns false when a line grows past longest (one
// byte more, for a carriage return that may follow it).
template <typename OnLine>
bool SplitLines(const char* bytes, qsizetype size, QByteArray& partial, qsizetype longest, OnLine&& line)
{
    for (const char* at = bytes; at < bytes + size;) {
        const char* end = static_cast<const char*>(std::memchr(at, '\n', size_t(bytes + size - at)));
        partial.append(at, (end ? end : bytes + size) - at);
        if (partial.size() > longest + 1)
            return false;
        if (!end || !line(std::exchange(partial, {})))
            return true;
        at = end + 1;
    }
    return true;
}

}  // namespace

Result<std::unique_ptr<TListSource>> TListSource::Open(const QString& path, std::function<bool(int)> takes)
{
    std::unique_ptr<TListSource> source(new TListSource());
    source->takes_ = std::move(takes);
    if (path == u"-") {
        source->fd_ = STDIN_FILENO;
    } else {
        // O_NONBLOCK: a FIFO without a writer would hold open() until one
        // comes, and no signal could end the run meanwhile.
        source->fd_ = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (source->fd_ < 0) {
            return Result<std::unique_ptr<TListSource>>::Failed(CannotRead(path, ErrnoText(errno)));
        }
        source->ownsFd_ = true;
    }
    struct stat info {};
    if (::fstat(source->fd_, &info) != 0 || S_ISDIR(info.st_mode)) {
        return Result<std::unique_ptr<TListSource>>::Failed(
            CannotRead(path, ErrnoText(S_ISDIR(info.st_mode) ? EISDIR : errno)));
    }
    if (S_ISREG(info.st_mode)) {
        // A file on disk never keeps us waiting: read when lines are wanted.
        source->regular_ = true;
        source->CountLines();
        if (!source->readError_.isEmpty()) {
            return Result<std::unique_ptr<TListSource>>::Failed(CannotRead(path, source->readError_));
        }
        source->linesSeen_ = 0;
        return source;
    }
    source->notifier_ = std::make_unique<QSocketNotifier>(source->fd_, QSocketNotifier::Read);
    connect(source->notifier_.get(), &QSocketNotifier::activated, source.get(), &TListSource::ReadAvailable);
    return source;
}

TListSource::~TListSource()
{
    notifier_.reset();
    if (ownsFd_)
        ::close(fd_);
}

// The number of pages a regular file holds, for the progress line: one pass
// over it a slice at a time, up to a line too long to be one.
void TListSource::CountLines()
{
    char buffer[kSliceBytes];
    QByteArray line;
    const auto count = [this](const QByteArray& whole) {
        ++linesSeen_;
        if (!IsBlank(WithoutCarriageReturn(whole)) && Takes(linesSeen_))
            ++linesCounted_;
        return true;
    };
    off_t offset = 0;
    for (;;) {
        const ssize_t got = ::pread(fd_, buffer, sizeof buffer, offset);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            readError_ = ErrnoText(errno);
            return;
        }
        if (got == 0)
            break;
        offset += got;
        if (!SplitLines(buffer, got, line, kLongestLine, count)) {
            counted_ = true;
            return;
        }
    }
    if (!line.isEmpty() && !IsBlank(WithoutCarriageReturn(line)) && Takes(linesSeen_ + 1))
        ++linesCounted_;
    counted_ = true;
}

std::optional<ListLine> TListSource::NextLine()
{
    if (lines_.empty())
        Refill();
    if (lines_.empty())
        return std::nullopt;
    ListLine line = std::move(lines_.front());
    lines_.pop_front();
    ++linesHandedOut_;
    if (lines_.size() < kLinesAhead / 2 && notifier_ && !ended_)
        notifier_->setEnabled(true);
    return line;
}

bool TListSource::AtEnd()
{
    if (lines_.empty())
        Refill();
    return lines_.empty() && ended_;
}

int TListSource::Waiting() const
{
    if (ended_ || !counted_)
        return int(lines_.size());
    return std::max(int(lines_.size()), linesCounted_ - linesHandedOut_);
}

// A regular file gives its next lines now; a pipe when it has them.
void TListSource::Refill()
{
    while (regular_ && lines_.empty() && !ended_)
        ReadSlice();
}

void TListSource::ReadSlice()
{
    char buffer[kSliceBytes];
    ssize_t got = ::read(fd_, buffer, sizeof buffer);
    while (got < 0 && errno == EINTR)
        got = ::read(fd_, buffer, sizeof buffer);
    if (got < 0 && errno == EAGAIN)
        return;
    if (got > 0) {
        Take(buffer, got);
        return;
    }
    if (got < 0)
        readError_ = QStringLiteral("Cannot read the list further: %1").arg(ErrnoText(errno));
    End();
}

void TListSource::Take(const char* bytes, qsizetype size)
{
    const bool fits = SplitLines(bytes, size, partial_, kLongestLine, [this](QByteArray line) {
        TakeLine(std::move(line));
        return !ended_;
    });
    if (!fits)
        TooLong(linesSeen_ + 1);
}

void TListSource::TakeLine(QByteArray bytes)
{
    ++linesSeen_;
    bytes = WithoutCarriageReturn(std::move(bytes));
    if (bytes.size() > kLongestLine) {
        TooLong(linesSeen_);
        return;
    }
    QString text = QString::fromLocal8Bit(bytes);
    if (text.trimmed().isEmpty() || !Takes(linesSeen_))
        return;
    ListLine line{linesSeen_, std::move(text), {}};
    // A file name cut at the NUL would be written, not the one reported.
    if (bytes.contains('\0'))
        line.unusable = QStringLiteral("The line holds a NUL byte");
    lines_.push_back(std::move(line));
    if (notifier_ && lines_.size() >= kLinesAhead)
        notifier_->setEnabled(false);
}

void TListSource::TooLong(int lineNumber)
{
    partial_.clear();
    readError_ = TooLongText(lineNumber);
    End();
}

void TListSource::End()
{
    // The last line needs no line end.
    if (!partial_.isEmpty())
        TakeLine(std::exchange(partial_, {}));
    ended_ = true;
    notifier_.reset();
}

// The notifier says a read will not block: one slice per turn of the loop.
void TListSource::ReadAvailable()
{
    ReadSlice();
    emit Arrived();
}
