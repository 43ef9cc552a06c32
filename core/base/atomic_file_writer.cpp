#include "base/atomic_file_writer.h"

#include <QSaveFile>

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <unistd.h>

#include "base/capture_error.h"

namespace {

// Writes all bytes to the descriptor; returns 0 or the errno of the failure.
// Written directly because QSaveFile reports a failed buffered write (disk
// full) as "Unknown error", losing the system's reason.
int WriteAll(int fd, const char* data, qint64 size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, static_cast<std::size_t>(std::min<qint64>(size, 1 << 30)));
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

void WriteFileAtomically(const QString& path, const QByteArray& bytes)
{
    // QSaveFile follows symbolic links to their target, keeps the old file's
    // permissions, and drops its temporary file on every path that does not
    // commit.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        throw CaptureError(QStringLiteral("Cannot create file \"%1\". %2")
                                   .arg(path, file.errorString()));
    }
    if (const int error = WriteAll(file.handle(), bytes.constData(), bytes.size()); error != 0) {
        file.cancelWriting();
        throw CaptureError(QStringLiteral("Cannot write file \"%1\". %2")
                                   .arg(path, QString::fromLocal8Bit(std::strerror(error))));
    }
    if (!file.commit()) {
        throw CaptureError(QStringLiteral("Cannot write file \"%1\". %2")
                                   .arg(path, file.errorString()));
    }
}
