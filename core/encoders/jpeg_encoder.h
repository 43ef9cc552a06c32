#pragma once

#include <QByteArray>
#include <QImage>

#include "base/byte_sink.h"
#include "encoders/rows_ahead.h"

// A baseline JFIF 1.01 file (density unit 0, 1 by 1) made by libjpeg with
// its defaults and quality 90: 4:2:0 YCbCr, the standard tables, the
// floating-point DCT, no optimising pass, no restart markers. Raises
// CaptureError with libjpeg's text when it cannot encode the picture. The
// file goes to the sink in pieces of 64 KB as libjpeg makes it.
// With rows, each row is read only once rows has it in place; a picture
// dropped meanwhile raises StoppedError.
// quality is libjpeg's, 1 to 100.
void EncodeJpeg(const QImage& picture, ByteSink& sink, RowsAhead* rows = nullptr, int quality = 90);
QByteArray EncodeJpeg(const QImage& picture);
