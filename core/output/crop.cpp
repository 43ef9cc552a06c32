#include "output/crop.h"

void CropToHeight(QImage& picture, int maxHeight)
{
    if (maxHeight >= picture.height())
        return;
    if (maxHeight <= 0) {
        picture = QImage();
        return;
    }
    // A copy of its own, so that the rows below stop taking memory.
    picture = picture.copy(0, 0, picture.width(), maxHeight);
}
