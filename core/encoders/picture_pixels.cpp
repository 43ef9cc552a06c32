/*
 * Brings pictures to one of three pixel formats and unpacks their rows into 8-bit channels for the
 * encoders. InEncoderFormat comes first, because the row functions treat whatever is neither RGB16
 * nor RGB888 as 32-bit pixels. The widening tables are built on first use and then shared
 * read-only.
 */
#include "encoders/picture_pixels.h"

#include <cstring>

QImage InEncoderFormat(const QImage& picture)
{
    // Returning the QImage shares its pixels instead of copying them.
    if (picture.format() == QImage::Format_RGB16 || picture.format() == QImage::Format_RGB888
        || picture.format() == QImage::Format_RGB32)
        return picture;
    return picture.convertToFormat(QImage::Format_RGB32);
}

const ChannelWidening& Widening()
{
    // A function-local static is initialised once even when several threads arrive together.
    static const ChannelWidening tables = [] {
        ChannelWidening t{};
        // Five-bit 16 becomes 128 | 4 = 132, and 31 becomes 248 | 7 = 255.
        for (unsigned v = 0; v < 32; ++v)
            t.from5[v] = static_cast<std::uint8_t>((v << 3) | (v >> 2));
        for (unsigned v = 0; v < 64; ++v)
            t.from6[v] = static_cast<std::uint8_t>((v << 2) | (v >> 4));
        return t;
    }();
    return tables;
}

const std::array<std::uint32_t, 65536>& Rgb16ToRgb32()
{
    static const auto table = [] {
        std::array<std::uint32_t, 65536> t{};
        const ChannelWidening& w = Widening();
        // Red is the top five bits: 0xF800 gives 0xFFFF0000.
        for (unsigned p = 0; p < 65536; ++p)
            t[p] = 0xFF000000u | (std::uint32_t{w.from5[p >> 11]} << 16)
                   | (std::uint32_t{w.from6[(p >> 5) & 0x3F]} << 8) | w.from5[p & 0x1F];
        return t;
    }();
    return table;
}

namespace {

// R, G and B are the byte positions of the channels within each output triple. The caller provides
// width x 3 bytes; no padding is written.
template <int R, int G, int B>
void RowToTriples(const QImage& picture, int y, std::uint8_t* out)
{
    const int width = picture.width();
    if (picture.format() == QImage::Format_RGB16) {
        const ChannelWidening& w = Widening();
        const auto* row = reinterpret_cast<const std::uint16_t*>(picture.constScanLine(y));
        for (int x = 0; x < width; ++x) {
            const std::uint16_t p = row[x];
            out[R] = w.from5[p >> 11];
            out[G] = w.from6[(p >> 5) & 0x3F];
            out[B] = w.from5[p & 0x1F];
            out += 3;
        }
    } else if (picture.format() == QImage::Format_RGB888) {
        const std::uint8_t* row = picture.constScanLine(y);
        // The source already has this byte order, so the row is copied whole, without any padding
        // of its scan line.
        if constexpr (R == 0 && G == 1 && B == 2) {
            std::memcpy(out, row, static_cast<std::size_t>(width) * 3);
            return;
        }
        for (int x = 0; x < width; ++x, row += 3, out += 3) {
            out[R] = row[0];
            out[G] = row[1];
            out[B] = row[2];
        }
    } else {
        const auto* row = reinterpret_cast<const std::uint32_t*>(picture.constScanLine(y));
        for (int x = 0; x < width; ++x) {
            // The top byte is ignored.
            const std::uint32_t p = row[x];
            out[R] = static_cast<std::uint8_t>(p >> 16);
            out[G] = static_cast<std::uint8_t>(p >> 8);
            out[B] = static_cast<std::uint8_t>(p);
            out += 3;
        }
    }
}

}  // namespace

void RowToRgb888(const QImage& picture, int y, std::uint8_t* out)
{
    RowToTriples<0, 1, 2>(picture, y, out);
}

void RowToBgr888(const QImage& picture, int y, std::uint8_t* out)
{
    RowToTriples<2, 1, 0>(picture, y, out);
}
