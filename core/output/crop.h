#pragma once

#include <QImage>

// Gives the picture a new, smaller height: the top maxHeight rows stay, the
// rest go, the width and the pixel format stay. A maxHeight equal to or
// greater than the current height changes nothing; one of 0 or less leaves an
// empty picture.
void CropToHeight(QImage& picture, int maxHeight);
