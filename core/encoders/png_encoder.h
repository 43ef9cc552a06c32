#pragma once

#include <QByteArray>
#include <QImage>

// A PNG file of 8-bit RGB, not interlaced, holding only IHDR, IDAT and IEND:
// every row filtered with Sub, one zlib stream at level 7 cut into IDAT
// chunks of at most 65535 bytes. Raises CaptureError when zlib fails.
QByteArray EncodePng(const QImage& picture);
