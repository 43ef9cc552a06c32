#include "base/atomic_file_writer.h"

#include <cstring>

#include "base/capture_error.h"
#include "base/stop_request.h"

namespace {

// Small writes gather up to this size before they go to the system: few
// system calls, and the encoders never hold more of the file than this.
constexpr std::size_t kGatherBytes = 1024 * 1024;

}  // namespace

AtomicFileWriter::AtomicFileWriter(QString path) : path_(std::move(path))
{
}

// The output file drops its temporary file on every path that does not commit.
AtomicFileWriter::~AtomicFileWriter() = default;

void AtomicFileWriter::Open()
{
    // A program being stopped leaves the old file as it was.
    ThrowIfStopRequested();
    auto file = std::make_unique<OutputFile>(path_);
    if (const Result<void> opened = file->Open(); !opened)
        throw CaptureError(QStringLiteral("Cannot create file \"%1\". %2").arg(path_, opened.FailureText()));
    file_ = std::move(file);
    pending_.reserve(kGatherBytes);
}

void AtomicFileWriter::FailWrite(int error)
{
    file_->Cancel();
    ThrowIfStopRequested();
    throw CaptureError(
        QStringLiteral("Cannot write file \"%1\". %2").arg(path_, QString::fromLocal8Bit(std::strerror(error))));
}

void AtomicFileWriter::Flush()
{
    if (pending_.empty())
        return;
    const int error = file_->Write(reinterpret_cast<const char*>(pending_.data()),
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
            if (const int error = file_->Write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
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
        file_->Cancel();
        throw StoppedError();
    }
    if (const Result<void> committed = file_->Commit(); !committed)
        throw CaptureError(QStringLiteral("Cannot write file \"%1\". %2").arg(path_, committed.FailureText()));
}

void WriteFileAtomically(const QString& path, const QByteArray& bytes)
{
    AtomicFileWriter file(path);
    if (!bytes.isEmpty())
        file.Write(reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size()));
    file.Commit();
}
