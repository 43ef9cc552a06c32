#include "output/thumb_bitmap.h"

#include "base/capture_error.h"
#include "base/memory_room.h"
#include "output/halftone.h"

namespace {

int liveThumbBitmaps = 0;

QString SizeText(ThumbSize size)
{
    return QStringLiteral("%1 x %2").arg(size.Width).arg(size.Height);
}

}  // namespace

void ThumbBitmap::Make(const PageBitmap& page, ThumbSize size)
{
    Release();
    if (size.Width < 0 || size.Height < 0)
        throw CaptureError(
            QStringLiteral("Cannot create a thumbnail of %1 pixels: a size cannot be negative").arg(SizeText(size)));
    // An empty thumbnail would be written as an empty file, replacing a good
    // one, while the run reports success.
    if (size.Width == 0 || size.Height == 0)
        throw CaptureError(QStringLiteral("Cannot create a thumbnail of %1 pixels: a size must be at least 1 pixel")
                               .arg(SizeText(size)));
    // Asked before the picture is made: an overcommitting system grants far
    // more than it has, and the process is killed once the pixels are drawn.
    const auto notEnoughMemory = [&] {
        return CaptureError(QStringLiteral("Not enough memory to create a thumbnail of %1 pixels").arg(SizeText(size)));
    };
    if (!PictureFitsInMemory(size.Width, size.Height, QImage::toPixelFormat(kThumbBitmapFormat).bitsPerPixel() / 8))
        throw notEnoughMemory();

    picture_ = QImage(int(size.Width), int(size.Height), kThumbBitmapFormat);
    if (picture_.isNull())
        throw notEnoughMemory();
    ++liveThumbBitmaps;
    made_ = true;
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
