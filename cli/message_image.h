#pragma once

#include <QSize>
#include <QString>

#include "base/page_bitmap.h"

// Turns the page bitmap into a picture of the screen's size showing text in
// its middle: filled with backColor, the text in fontColor at the largest size
// of 72, 67, ... 2 points that fits strictly inside. A bitmap that never held
// a page gets formatWithoutPage (the display's format unless true colour was
// asked for); otherwise its format is kept.
void PaintMessageImage(PageBitmap& bitmap, const QString& text, const QSize& screen, int logicalDpiY, int backColor,
                       int fontColor, QImage::Format formatWithoutPage = kThumbBitmapFormat);

// The point size PaintMessageImage draws text at on a screen of that size.
int MessageImageFontSize(const QString& text, const QSize& screen, int logicalDpiY);
