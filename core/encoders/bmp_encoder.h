#pragma once

#include <QByteArray>
#include <QImage>

#include "base/byte_sink.h"

// A Windows bitmap file of the picture in its own pixel format: a 5-6-5
// picture as 16 bits per pixel with bit-field masks (data at offset 66), a
// 32-bit picture uncompressed (data at offset 54); rows bottom-up, each padded
// to a multiple of 4 bytes with zeros. Raises CaptureError when the picture is
// too large for the format's 32-bit sizes, before any byte is written. The
// file goes to the sink a row at a time.
void EncodeBmp(const QImage& picture, ByteSink& sink);
QByteArray EncodeBmp(const QImage& picture);
