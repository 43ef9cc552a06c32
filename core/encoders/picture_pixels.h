#pragma once

#include <QImage>

#include <array>
#include <cstdint>

// What the encoders share about the pixels they are given.
//
// The page arrives as QImage::Format_RGB16 (5-6-5), or as Format_RGB888 when
// true colour was asked for, and a thumbnail as QImage::Format_RGB32; every
// encoder handles these three directly, so a page is never copied whole (PNG
// and WebP also a transparent page's Format_RGBA8888, alpha kept). Any
// other format is converted to Format_RGB32 on entry (QImage::convertToFormat;
// alpha is dropped and colours are taken as premultiplied, i.e. over black).
QImage InEncoderFormat(const QImage& picture);

// 5- and 6-bit channels widen to 8 bits by repeating their top bits, so
// 0 stays 0 and the top value becomes 255.
struct ChannelWidening {
    std::array<std::uint8_t, 32> from5;
    std::array<std::uint8_t, 64> from6;
};
const ChannelWidening& Widening();

// Every 5-6-5 value widened to a Format_RGB32 pixel (0xFFRRGGBB): one
// look-up a pixel where a whole row is converted.
const std::array<std::uint32_t, 65536>& Rgb16ToRgb32();

// Writes row y of a picture in Format_RGB16, Format_RGB888 or Format_RGB32
// as width red-green-blue byte triples.
void RowToRgb888(const QImage& picture, int y, std::uint8_t* out);
// The same in the blue-green-red order of Windows bitmaps.
void RowToBgr888(const QImage& picture, int y, std::uint8_t* out);

// Little-endian stores into a byte buffer.
inline void PutU16(std::uint8_t* p, std::uint32_t v)
{
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void PutU32(std::uint8_t* p, std::uint32_t v)
{
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
    p[2] = static_cast<std::uint8_t>(v >> 16);
    p[3] = static_cast<std::uint8_t>(v >> 24);
}

// A picture of width or height 0 (or none at all) encodes to no bytes in
// every format.
inline bool IsEmptyPicture(const QImage& picture)
{
    return picture.isNull() || picture.width() <= 0 || picture.height() <= 0;
}
