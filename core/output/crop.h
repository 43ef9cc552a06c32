#pragma once

#include <QImage>

// Gives the picture a new, smaller height: the top maxHeight rows stay, the
// rest go, the width and the pixel format stay. A maxHeight equal to or
// greater than the current height changes nothing; one of 0 or less leaves an
// empty picture. The rows kept are not copied: the picture becomes a
// read-only view of them (a later change to it makes a copy of its own),
// which holds the whole picture until its last copy goes.
void CropToHeight(QImage& picture, int maxHeight);
