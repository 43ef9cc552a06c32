#include "output/thumb_bitmap.h"

#include <unistd.h>

#include <climits>

#include "base/capture_error.h"
#include "output/halftone.h"

namespace {

int liveThumbBitmaps = 0;

// A thumbnail larger than the machine's memory would be granted by an
// overcommitting allocator and then kill the process while it is drawn.
qint64 PhysicalMemoryBytes()
{
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0)
        return qint64(1) << 40;
    return qint64(pages) * qint64(pageSize);
}

QString SizeText(ThumbSize size)
{
    return QStringLiteral("%1 x %2").arg(size.Width).arg(size.Height);
}

}  // namespace

void ThumbBitmap::Make(const PageBitmap& page, ThumbSize size)
{
    Release();
    if (size.Width < 0 || size.Height < 0)
        throw CaptureError(QStringLiteral("Cannot create a thumbnail of %1 pixels: a size cannot be negative")
                               .arg(SizeText(size)));
    const qint64 bytesPerPixel = 4;
    const bool tooLarge = size.Width > INT_MAX / bytesPerPixel || size.Height > INT_MAX
        || (size.Width > 0 && size.Height > PhysicalMemoryBytes() / (size.Width * bytesPerPixel));
    if (tooLarge)
        throw CaptureError(QStringLiteral("Not enough memory to create a thumbnail of %1 pixels")
                               .arg(SizeText(size)));

    ++liveThumbBitmaps;
    made_ = true;
    if (size.Width == 0 || size.Height == 0)
        return;
    picture_ = QImage(int(size.Width), int(size.Height), kThumbBitmapFormat);
    if (picture_.isNull()) {
        Release();
        throw CaptureError(QStringLiteral("Not enough memory to create a thumbnail of %1 pixels")
                               .arg(SizeText(size)));
    }
    HalftoneStretch(page, picture_);
}

void ThumbBitmap::Release()
{
    picture_ = QImage();
    if (made_) {
        made_ = false;
        --liveThumbBitmaps;
    }
}

int ThumbBitmap::LiveCount()
{
    return liveThumbBitmaps;
}
