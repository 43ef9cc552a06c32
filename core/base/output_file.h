#pragma once

#include "base/result.h"

#include <QByteArray>
#include <QSaveFile>
#include <QString>

#include <memory>

// How a file the program writes takes the place of what stands at its name,
// the same for every file a run writes (pictures, thumbnails, sheets, lists):
// - nothing, or a regular file: replaced whole, all or nothing, through a
//   temporary file renamed over it; an old file keeps its mode;
// - a character device or a FIFO (/dev/stdout, /dev/null, a pipe): written
//   into, never replaced;
// - a symbolic link: what it names is written as above; the link stays;
// - anything else (a folder, a socket, a block device): refused.
class OutputFile final {
public:
    // privateWhenNew: a file made new is readable by its owner alone.
    explicit OutputFile(QString path, bool privateWhenNew = false);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Fails with the reason (the system's text, or why the kind is refused).
    Result<void> Open();
    // Writes all bytes; 0 or the errno of the failure. stoppable: gives up
    // with ECANCELED when a stop is requested. A reader that takes nothing
    // (a full pipe) is waited for only until a stop is requested.
    int Write(const char* data, qint64 size, bool stoppable = true);
    // Puts the file in place (a device or a FIFO: closes it), or fails with
    // the reason.
    Result<void> Commit();
    // Drops what was written to a file that replaces; the old one stays.
    void Cancel();

private:
    QString path_;
    bool privateWhenNew_;
    std::unique_ptr<QSaveFile> replacing_;
    int fd_ = -1;  // the device or FIFO written into
};

// Writes bytes to the file at path as OutputFile does, or fails with the
// reason when it cannot.
Result<void> WriteOutputFile(const QString& path, const QByteArray& bytes, bool privateWhenNew = false);
