#include "render/picture_allocation.h"

#include "base/capture_error.h"
#include "base/memory_room.h"

#include <cstdint>
#include <sys/mman.h>

namespace {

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
    const int bytesPerPixel = QImage::toPixelFormat(format).bitsPerPixel() / 8;
    const qint64 bytes = qint64(width) * qint64(height) * bytesPerPixel;
    const auto tooLarge = [&] {
        return CaptureError(QStringLiteral("The page is too large to capture: %1 x %2 pixels need %3 MB of memory")
                                .arg(width)
                                .arg(height)
                                .arg(bytes / (1024 * 1024)));
    };
    if (width <= 0 || height <= 0 || !PictureFitsInMemory(width, height, bytesPerPixel))
        throw tooLarge();
    QImage picture(width, height, format);
    if (picture.isNull())
        throw tooLarge();
    AdviseHugePages(picture);
    return picture;
}
