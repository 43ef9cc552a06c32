/*
 * Writes a picture as a Windows bitmap: a header built in a fixed buffer, then the rows through
 * one reused buffer. InEncoderFormat first settles the pixel format, which decides the bit depth,
 * the header's length and how a row is copied. The overload returning a QByteArray runs the same
 * code into a sink in memory.
 */
#include "encoders/bmp_encoder.h"

#include <bit>
#include <cstring>
#include <limits>
#include <vector>

#include "base/capture_error.h"
#include "base/stop_request.h"
#include "encoders/picture_pixels.h"

void EncodeBmp(const QImage& source, ByteSink& sink)
{
    if (IsEmptyPicture(source))
        return;
    const QImage picture = InEncoderFormat(source);
    const bool is16 = picture.format() == QImage::Format_RGB16;
    // A true-colour page becomes a 24-bit file; a thumbnail keeps the
    // display's 32 bits.
    const bool is24 = picture.format() == QImage::Format_RGB888;
    const int width = picture.width();
    const int height = picture.height();
    const std::uint32_t bitsPerPixel = is16 ? 16 : is24 ? 24 : 32;
    // 14 bytes of file header and 40 of info header make 54; the three 4-byte colour masks make
    // 66.
    const std::uint32_t dataOffset = is16 ? 66 : 54;
    // Rounds up to whole 32-bit words: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 = 3 words,
    // so 12 bytes with 3 of padding.
    const qint64 rowSize = (qint64{width} * bitsPerPixel + 31) / 32 * 4;
    const qint64 imageSize = rowSize * height;
    // Computed in 64 bits, so the check comes before the casts below could cut a size short.
    if (dataOffset + imageSize > std::numeric_limits<std::uint32_t>::max())
        throw CaptureError(QStringLiteral("The picture is too large for a Windows bitmap"));

    // Fields not set below stay zero.
    std::uint8_t header[66] = {};
    header[0] = 'B';
    header[1] = 'M';
    PutU32(header + 2, static_cast<std::uint32_t>(dataOffset + imageSize));
    PutU32(header + 10, dataOffset);
    PutU32(header + 14, 40);
    PutU32(header + 18, static_cast<std::uint32_t>(width));
    // A positive height means the bottom row comes first, which the loop below must match.
    PutU32(header + 22, static_cast<std::uint32_t>(height));
    PutU16(header + 26, 1);
    PutU16(header + 28, bitsPerPixel);
    // 3 announces the colour masks after the info header, 0 plain pixels.
    PutU32(header + 30, is16 ? 3 : 0);
    PutU32(header + 34, static_cast<std::uint32_t>(imageSize));
    if (is16) {
        PutU32(header + 54, 0xF800);
        PutU32(header + 58, 0x07E0);
        PutU32(header + 62, 0x001F);
    }
    sink.Write(header, dataOffset);

    // The padding stays zero from here on; each row overwrites its pixels.
    std::vector<std::uint8_t> row(static_cast<std::size_t>(rowSize), 0);
    const std::size_t pixelBytes = static_cast<std::size_t>(width) * (bitsPerPixel / 8);
    for (int y = height - 1; y >= 0; --y) {
        // A stop raised here leaves the rows already written in the sink.
        ThrowIfStopRequested();
        if (is24) {
            RowToBgr888(picture, y, row.data());
        } else {
            const std::uint8_t* src = picture.constScanLine(y);
            // The file is little-endian, so here the pixels in memory already have its byte order.
            if constexpr (std::endian::native == std::endian::little) {
                std::memcpy(row.data(), src, pixelBytes);
            } else {
                for (std::size_t i = 0; i < pixelBytes; i += bitsPerPixel / 8) {
                    if (is16)
                        PutU16(row.data() + i, *reinterpret_cast<const std::uint16_t*>(src + i));
                    else
                        PutU32(row.data() + i, *reinterpret_cast<const std::uint32_t*>(src + i));
                }
            }
            if (!is16) {
                // The fourth byte carries no colour; Qt keeps 0xFF there.
                for (int x = 0; x < width; ++x)
                    row[4 * static_cast<std::size_t>(x) + 3] = 0;
            }
        }
        sink.Write(row.data(), row.size());
    }
}

QByteArray EncodeBmp(const QImage& picture)
{
    ByteArraySink sink;
    EncodeBmp(picture, sink);
    return sink.Take();
}
