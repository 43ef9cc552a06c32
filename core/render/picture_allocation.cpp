#include "render/picture_allocation.h"

#include "capture_error.h"

#include <QFile>

#include <limits>
#include <unistd.h>

namespace {

// What the system can still give without swapping, from /proc/meminfo's
// MemAvailable; the free physical memory where that is missing.
qint64 AvailableMemory()
{
    QFile meminfo(QStringLiteral("/proc/meminfo"));
    if (meminfo.open(QIODevice::ReadOnly)) {
        while (!meminfo.atEnd()) {
            const QByteArray line = meminfo.readLine();
            if (line.startsWith("MemAvailable:"))
                return line.mid(13).trimmed().split(' ').value(0).toLongLong() * 1024;
        }
    }
    return qint64(sysconf(_SC_AVPHYS_PAGES)) * sysconf(_SC_PAGESIZE);
}

// Room kept for everything else a capture needs while the picture exists.
constexpr qint64 kHeadroom = qint64(128) * 1024 * 1024;

}  // namespace

QImage AllocatePicture(int width, int height, QImage::Format format)
{
    const int depth = QImage::toPixelFormat(format).bitsPerPixel();
    const qint64 rowBytes = ((qint64(width) * depth + 31) / 32) * 4;
    const qint64 bytes = rowBytes * qint64(height);
    const auto tooLarge = [&] {
        return CaptureError(QStringLiteral("The page is too large to capture: %1 x %2 pixels need %3 MB of memory")
                                .arg(width)
                                .arg(height)
                                .arg(bytes / (1024 * 1024)));
    };
    if (width <= 0 || height <= 0 || rowBytes > std::numeric_limits<int>::max())
        throw tooLarge();
    if (bytes > AvailableMemory() - kHeadroom)
        throw tooLarge();
    QImage picture(width, height, format);
    if (picture.isNull())
        throw tooLarge();
    return picture;
}
