#pragma once

#include <QByteArray>
#include <QImage>

#include "base/byte_sink.h"
#include "encoders/rows_ahead.h"

// A PNG file of 8-bit RGB (RGBA for a transparent page, kTransparentPageFormat), not interlaced, holding only IHDR, IDAT and IEND:
// every row filtered with Sub, one zlib stream at level 7 cut into IDAT
// chunks of at most 65535 bytes, each given to the sink as it fills. A picture
// of more than a band (1 MiB of filtered rows) is compressed band by band on
// every core (see deflate_bands.h): the same pixels, the same level, bytes a
// little different from one stream's. Raises CaptureError when zlib fails.
// With rows, each row is read only once rows has it in place; a picture
// dropped meanwhile raises StoppedError.
void EncodePng(const QImage& picture, ByteSink& sink, RowsAhead* rows = nullptr);
QByteArray EncodePng(const QImage& picture);
