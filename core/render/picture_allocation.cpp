#include "render/picture_allocation.h"

#include "base/capture_error.h"

#include <QFile>

#include <cstdint>
#include <limits>
#include <sys/mman.h>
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

// A tall page's picture is over a hundred megabytes, first touched row by row
// as the tiles arrive. In 4 KB pages that is tens of thousands of page faults,
// a large share of the capture on a virtual machine; huge pages where the
// system offers them on request cut that to a few dozen. Only advice: the
// picture works the same without.
void AdviseHugePages(QImage& picture)
{
    constexpr std::uintptr_t kHugePage = 2 * 1024 * 1024;
    const auto begin = reinterpret_cast<std::uintptr_t>(picture.bits());
    const std::uintptr_t end = begin + std::uintptr_t(picture.sizeInBytes());
    const std::uintptr_t first = (begin + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t last = end & ~(kHugePage - 1);
    if (last > first)
        ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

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
    AdviseHugePages(picture);
    return picture;
}
