#pragma once

#include <QImage>

// The captured page: 16 bits per pixel, 5-6-5. Owned by the front end's
// window and reused by every capture of that window.
using PageBitmap = QImage;
inline constexpr QImage::Format kPageBitmapFormat = QImage::Format_RGB16;

// The thumbnail: the display's own true-colour format.
inline constexpr QImage::Format kThumbBitmapFormat = QImage::Format_RGB32;
