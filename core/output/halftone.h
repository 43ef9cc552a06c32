#pragma once

#include <QImage>

// Stretches the whole source picture into the whole target picture, the way
// a half-tone stretch does: along a side that shrinks, every target pixel is
// the average of the source pixels it covers, each weighted by the area it
// covers (a box filter); along a side that grows, the target pixel is
// interpolated linearly between the two nearest source pixels. Pixel centres
// map onto pixel centres, so the picture does not move by half a pixel.
//
// The target must be QImage::Format_RGB32 and is overwritten entirely. The
// source may have any format; 16-bit 5-6-5 and 24-bit RGB888 pages and 32-bit
// pictures are read directly, anything else is converted to 32 bits first.
// Either picture empty: nothing happens.
void HalftoneStretch(const QImage& source, QImage& target);
