#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

// How much more memory this process can really have. Linux grants almost any
// allocation and only fails when the pages are touched, by killing the
// process (the kernel's out-of-memory killer, or the cgroup's); so a large
// picture is measured against these limits before it is made.
//
// Each field is the room left under one limit, in bytes; empty where that
// limit does not apply.
struct MemoryLimits {
    // Shared with the engine, which runs in the same cgroup and machine:
    std::optional<qint64> cgroup;  // the smallest limit-minus-use along the cgroup's path (v2 and v1)
    std::optional<qint64> available;  // the system's MemAvailable
    // This process's own:
    std::optional<qint64> addressSpace;  // RLIMIT_AS minus the process's virtual size
    std::optional<qint64> dataSegment;  // RLIMIT_DATA minus the process's data size
};

// Kept free under the shared limits for the engine, which grows while it
// draws (a wide page's tiles, their PNG and base64 copies: near a gigabyte);
// and under the process's own limits for the encoders and Qt.
inline constexpr qint64 kEngineReserveBytes = qint64(1024) * 1024 * 1024;
inline constexpr qint64 kOwnReserveBytes = qint64(128) * 1024 * 1024;

// Reads the limits of the running process. systemRoot stands in front of
// /proc and /sys (tests give a folder laid out like them); the resource
// limits are always the process's own.
MemoryLimits ReadMemoryLimits(const QString& systemRoot = QStringLiteral("/"));

// What a new allocation may take: the smallest room, each less its reserve;
// at least 0. Without any limit known, the machine's physical memory.
qint64 MemoryRoom(const MemoryLimits& limits);

// The bytes of a picture of width x height pixels at bytesPerPixel, rows
// padded to 4 bytes as QImage pads them; empty when such a picture cannot
// exist (a negative side, a row beyond 2 GB, a size beyond 64 bits).
std::optional<qint64> PictureBytes(qint64 width, qint64 height, int bytesPerPixel);

// Whether a new picture of that size fits in what this process can have now.
// Every large picture (page bitmap, thumbnail, message image) is asked for
// here first; a picture that does not fit is refused with a text of its own.
bool PictureFitsInMemory(qint64 width, qint64 height, int bytesPerPixel);
