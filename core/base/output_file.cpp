#include "base/output_file.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "base/stop_request.h"

namespace {

// Pieces small enough that a stop request is seen soon during a large write.
constexpr qint64 kPieceBytes = qint64(64) * 1024 * 1024;
// A reader that takes nothing (a pipe nobody empties) is asked again this
// often, so that a stop request is seen.
constexpr int kPollMs = 100;

QString SystemText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Writes all bytes to the descriptor; returns 0 or the errno of the failure.
// Written directly because QSaveFile reports a failed buffered write (disk
// full) as "Unknown error", losing the system's reason.
int WriteAll(int fd, const char* data, qint64 size, bool stoppable)
{
    while (size > 0) {
        if (stoppable && StopRequested())
            return ECANCELED;
        const ssize_t written = ::write(fd, data, static_cast<std::size_t>(std::min(size, kPieceBytes)));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN && !StopRequested()) {
                pollfd ready{fd, POLLOUT, 0};
                ::poll(&ready, 1, kPollMs);
                continue;
            }
            return errno;
        }
        data += written;
        size -= written;
    }
    return 0;
}

}  // namespace

OutputFile::OutputFile(QString path, bool privateWhenNew) : path_(std::move(path)), privateWhenNew_(privateWhenNew)
{
}

// QSaveFile drops its temporary file on every path that does not commit.
OutputFile::~OutputFile()
{
    if (fd_ >= 0)
        ::close(fd_);
}

Result<void> OutputFile::Open()
{
    const QByteArray name = QFile::encodeName(path_);
    QString target = path_;
    bool exists = false;
    struct stat status {};
    if (::stat(name.constData(), &status) == 0) {
        exists = true;
        if (S_ISCHR(status.st_mode) || S_ISFIFO(status.st_mode)) {
            // A FIFO without a reader is refused at once rather than waited for.
            fd_ = ::open(name.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
            if (fd_ < 0)
                return Result<void>::Failed(SystemText(errno));
            return {};
        }
        if (S_ISDIR(status.st_mode))
            return Result<void>::Failed(SystemText(EISDIR));
        if (!S_ISREG(status.st_mode))
            return Result<void>::Failed(QStringLiteral("It is neither a file, a device nor a FIFO"));
        // The link's target is replaced, not the link.
        target = QFileInfo(path_).canonicalFilePath();
    } else if (const QFileInfo link(path_); link.isSymLink()) {
        // A link to nothing yet: the file it names is made.
        target = link.symLinkTarget();
    }
    auto file = std::make_unique<QSaveFile>(target);
    if (!file->open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return Result<void>::Failed(file->errorString());
    if (privateWhenNew_ && !exists)
        ::fchmod(file->handle(), S_IRUSR | S_IWUSR);
    replacing_ = std::move(file);
    return {};
}

int OutputFile::Write(const char* data, qint64 size, bool stoppable)
{
    return WriteAll(replacing_ ? replacing_->handle() : fd_, data, size, stoppable);
}

Result<void> OutputFile::Commit()
{
    if (replacing_) {
        if (!replacing_->commit())
            return Result<void>::Failed(replacing_->errorString());
        replacing_.reset();
        return {};
    }
    const int fd = std::exchange(fd_, -1);
    if (fd >= 0 && ::close(fd) != 0 && errno != EINTR)
        return Result<void>::Failed(SystemText(errno));
    return {};
}

void OutputFile::Cancel()
{
    if (replacing_)
        replacing_->cancelWriting();
    replacing_.reset();
    if (fd_ >= 0)
        ::close(std::exchange(fd_, -1));
}

Result<void> WriteOutputFile(const QString& path, const QByteArray& bytes, bool privateWhenNew)
{
    OutputFile file(path, privateWhenNew);
    if (Result<void> opened = file.Open(); !opened)
        return opened;
    // What records a run is written also when a stop ends it.
    if (const int error = file.Write(bytes.constData(), bytes.size(), false); error != 0) {
        file.Cancel();
        return Result<void>::Failed(SystemText(error));
    }
    return file.Commit();
}
