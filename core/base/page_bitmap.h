#pragma once

#include <QImage>

// The captured page: 16 bits per pixel, 5-6-5. Owned by the front end's
// window and reused by every capture of that window.
using PageBitmap = QImage;
inline constexpr QImage::Format kPageBitmapFormat = QImage::Format_RGB16;

// The page on request (TCaptureJob::TrueColor): 8 bits a channel, as the
// engine draws it, so gradients and photos keep every level.
inline constexpr QImage::Format kTrueColorPageFormat = QImage::Format_RGB888;

inline constexpr QImage::Format PageBitmapFormat(bool trueColor)
{
    return trueColor ? kTrueColorPageFormat : kPageBitmapFormat;
}

// A true-colour page with a transparent background
// (PageRequest::TransparentBackground): 8 bits a channel and alpha, not
// premultiplied, in the byte order of a PNG's rows.
inline constexpr QImage::Format kTransparentPageFormat = QImage::Format_RGBA8888;

inline constexpr QImage::Format PageBitmapFormat(bool trueColor, bool transparent)
{
    return trueColor && transparent ? kTransparentPageFormat : PageBitmapFormat(trueColor);
}

// The thumbnail: the display's own true-colour format.
inline constexpr QImage::Format kThumbBitmapFormat = QImage::Format_RGB32;
