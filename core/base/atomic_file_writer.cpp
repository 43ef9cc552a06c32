#include "base/atomic_file_writer.h"

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <unistd.h>

#include "base/capture_error.h"
#include "base/stop_request.h"

namespace {

// Pieces small enough that a stop request is seen soon during a large write.
constexpr qint64 kPieceBytes = qint64(64) * 1024 * 1024;
// Small writes gather up to this size before they go to the system: few
// system calls, and the encoders never hold more of the file than this.
constexpr std::size_t kGatherBytes = 1024 * 1024;

// Writes all bytes to the descriptor; returns 0 or the errno of the failure.
// Written directly because QSaveFile reports a failed buffered write (disk
// full) as "Unknown error", losing the system's reason. Gives up with
// ECANCELED when a stop is requested.
int WriteAll(int fd, const char* data, qint64 size)
{
    while (size > 0) {
        if (StopRequested())
            return ECANCELED;
        const ssize_t written = ::write(fd, data, static_cast<std::size_t>(std::min(size, kPieceBytes)));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        data += written;
        size -= written;
    }
    return 0;
}

} // namespace

AtomicFileWriter::AtomicFileWriter(QString path) : path_(std::move(path)) {}

// QSaveFile drops its temporary file on every path that does not commit.
AtomicFileWriter::~AtomicFileWriter() = default;

void AtomicFileWriter::Open()
{
    // A program being stopped leaves the old file as it was.
    ThrowIfStopRequested();
    // QSaveFile follows symbolic links to their target and keeps the old
    // file's permissions.
    auto file = std::make_unique<QSaveFile>(path_);
    if (!file->open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        throw CaptureError(QStringLiteral("Cannot create file \"%1\". %2")
                                   .arg(path_, file->errorString()));
    }
    file_ = std::move(file);
    pending_.reserve(kGatherBytes);
}

void AtomicFileWriter::FailWrite(int error)
{
    file_->cancelWriting();
    ThrowIfStopRequested();
    throw CaptureError(QStringLiteral("Cannot write file \"%1\". %2")
                               .arg(path_, QString::fromLocal8Bit(std::strerror(error))));
}

void AtomicFileWriter::Flush()
{
    if (pending_.empty())
        return;
    const int error = WriteAll(file_->handle(), reinterpret_cast<const char*>(pending_.data()),
                               static_cast<qint64>(pending_.size()));
    pending_.clear();
    if (error != 0)
        FailWrite(error);
}

void AtomicFileWriter::Write(const std::uint8_t* data, std::size_t size)
{
    if (!file_)
        Open();
    if (pending_.size() + size > kGatherBytes) {
        Flush();
        if (size >= kGatherBytes) {
            if (const int error = WriteAll(file_->handle(), reinterpret_cast<const char*>(data),
                                           static_cast<qint64>(size));
                    error != 0)
                FailWrite(error);
            return;
        }
    }
    pending_.insert(pending_.end(), data, data + size);
}

void AtomicFileWriter::Commit()
{
    if (!file_)
        Open();
    Flush();
    if (StopRequested()) {
        file_->cancelWriting();
        throw StoppedError();
    }
    if (!file_->commit()) {
        throw CaptureError(QStringLiteral("Cannot write file \"%1\". %2")
                                   .arg(path_, file_->errorString()));
    }
}

void WriteFileAtomically(const QString& path, const QByteArray& bytes)
{
    AtomicFileWriter file(path);
    if (!bytes.isEmpty())
        file.Write(reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size()));
    file.Commit();
}
