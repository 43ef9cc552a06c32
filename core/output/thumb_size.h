#pragma once

#include <QtGlobal>

// The thumbnail's size before it is made. Held in 64 bits: a size rule can
// give values far beyond what a bitmap can hold, and the thumbnail's maker
// must see them as they are to refuse them (instead of a wrapped value).
struct ThumbSize {
    qint64 Width = 0;
    qint64 Height = 0;
};

// Rounds to the nearest whole number, a half going to the even neighbour
// (500.5 gives 500, 501.5 gives 502). Values beyond +-2^62 are held there.
qint64 RoundHalfToEven(double value);

// The thumbnail size rules: fillWidth 0 by width (w = thumbWidth, h = H*w/W),
// 1 by height (w = W*h/H, h = thumbHeight), anything else by percent
// (W*p/100, H*p/100). Products of two whole numbers are taken in 64 bits, then
// divided in floating point; every result is rounded half to even. A page
// side of 0 makes the proportional side 0.
ThumbSize ComputeThumbSize(int fillWidth, int thumbWidth, int thumbHeight, double thumbPercent, int pageWidth,
                           int pageHeight);
