#pragma once

#include <QByteArray>
#include <QString>

// Replaces the file at path by bytes, all or nothing: the bytes go to a
// temporary file in the target's folder that is renamed over the target only
// once it is complete, so a failure (disk full, no access) leaves the old file
// as it was and no partial file behind. A symbolic link keeps pointing at the
// file it named, which receives the new content. Raises CaptureError naming
// the file and the system's reason.
void WriteFileAtomically(const QString& path, const QByteArray& bytes);
