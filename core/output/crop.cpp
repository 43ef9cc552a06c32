#include "output/crop.h"

void CropToHeight(QImage& picture, int maxHeight)
{
    if (maxHeight >= picture.height())
        return;
    if (maxHeight <= 0) {
        picture = QImage();
        return;
    }
    // A tall page cropped by a copy would be held twice for a moment.
    auto* whole = new QImage(std::move(picture));
    picture = QImage(
        whole->constBits(), whole->width(), maxHeight, whole->bytesPerLine(), whole->format(),
        [](void* held) { delete static_cast<QImage*>(held); }, whole);
    if (picture.isNull()) {
        // Only when Qt cannot make the view; a copy is then the way.
        picture = whole->copy(0, 0, whole->width(), maxHeight);
        delete whole;
        return;
    }
    // A new view has the default resolution, as the page has; only another
    // one is carried over (which may cost a copy).
    if (picture.dotsPerMeterX() != whole->dotsPerMeterX())
        picture.setDotsPerMeterX(whole->dotsPerMeterX());
    if (picture.dotsPerMeterY() != whole->dotsPerMeterY())
        picture.setDotsPerMeterY(whole->dotsPerMeterY());
}
