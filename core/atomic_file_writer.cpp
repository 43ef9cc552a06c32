#include "atomic_file_writer.h"

#include <QSaveFile>

#include "capture_error.h"

void WriteFileAtomically(const QString& path, const QByteArray& bytes)
{
    // QSaveFile follows symbolic links to their target, keeps the old file's
    // permissions, and drops its temporary file on every path that does not
    // commit.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        throw CaptureError(QStringLiteral("Cannot create file \"%1\". %2")
                                   .arg(path, file.errorString()));
    }
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        throw CaptureError(QStringLiteral("Cannot write file \"%1\". %2")
                                   .arg(path, file.errorString()));
    }
}
