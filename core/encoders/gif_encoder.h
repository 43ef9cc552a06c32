#pragma once

#include <QByteArray>
#include <QImage>

#include "base/byte_sink.h"
#include "encoders/rows_ahead.h"

#include <cstdint>

// A GIF87a file: the picture reduced to the fixed 216-colour palette (six
// levels a channel, level (v + 3) / 51, no dithering), held in a local colour
// table of 256 entries, LZW-coded with minimum code size 8 in sub-blocks of at
// most 255 bytes. Raises CaptureError when the picture is larger than the
// format's 65535 pixels a side, before any byte is written. The file goes to
// the sink a sub-block at a time.
// With rows, each row is read only once rows has it in place; a picture
// dropped meanwhile raises StoppedError.
void EncodeGif(const QImage& picture, ByteSink& sink, RowsAhead* rows = nullptr);
QByteArray EncodeGif(const QImage& picture);

// The palette index of an 8-bit colour: 36 x red level + 6 x green level +
// blue level.
std::uint8_t GifPaletteIndex(std::uint8_t red, std::uint8_t green, std::uint8_t blue);
