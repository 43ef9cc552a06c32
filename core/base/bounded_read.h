#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QString>

// Every file an option names is read whole, but never more than this: a
// text a user wrote is smaller, and a device (/dev/zero) has no end.
inline constexpr qint64 kLargestReadFile = qint64(16) * 1024 * 1024;

// How a bounded read ended.
struct BoundedRead {
    enum class End {
        Read,  // bytes holds the whole file
        Unopened,  // reason holds the system's text
        TooLarge,  // more than the limit
        TimedOut,  // the deadline passed first (a FIFO no one writes)
        Stopped,  // a stop was requested meanwhile
    };
    End end = End::Read;
    QByteArray bytes;
    QString reason;
    qint64 waitedMs = 0;
};

// Reads the file at path, whatever its kind, without ever blocking: open()
// does not wait for a FIFO's writer, and each wait for bytes is short enough
// that the deadline and a stop request (a signal) end it. At most limit
// bytes, one more tells a larger file.
BoundedRead ReadBoundedFile(const QString& path, QDeadlineTimer deadline, qint64 limit = kLargestReadFile);

// "FILE is larger than 16 MiB", and the other ends as a text naming the
// file (what: "style sheet", ...); empty for End::Read.
QString BoundedReadFailure(const BoundedRead& read, const QString& path, const QString& what);
