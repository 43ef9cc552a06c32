#include "encoders/bmp_encoder.h"

#include <bit>
#include <cstring>
#include <limits>

#include "base/capture_error.h"
#include "encoders/picture_pixels.h"

QByteArray EncodeBmp(const QImage& source)
{
    if (IsEmptyPicture(source))
        return {};
    const QImage picture = InEncoderFormat(source);
    const bool is16 = picture.format() == QImage::Format_RGB16;
    const int width = picture.width();
    const int height = picture.height();
    const std::uint32_t bitsPerPixel = is16 ? 16 : 32;
    const std::uint32_t dataOffset = is16 ? 66 : 54;
    const qint64 rowSize = (qint64{width} * bitsPerPixel + 31) / 32 * 4;
    const qint64 imageSize = rowSize * height;
    if (dataOffset + imageSize > std::numeric_limits<std::uint32_t>::max())
        throw CaptureError(QStringLiteral("The picture is too large for a Windows bitmap"));

    QByteArray bytes(dataOffset + imageSize, Qt::Uninitialized);
    auto* out = reinterpret_cast<std::uint8_t*>(bytes.data());
    std::memset(out, 0, dataOffset);
    out[0] = 'B';
    out[1] = 'M';
    PutU32(out + 2, static_cast<std::uint32_t>(dataOffset + imageSize));
    PutU32(out + 10, dataOffset);
    PutU32(out + 14, 40);
    PutU32(out + 18, static_cast<std::uint32_t>(width));
    PutU32(out + 22, static_cast<std::uint32_t>(height));
    PutU16(out + 26, 1);
    PutU16(out + 28, bitsPerPixel);
    PutU32(out + 30, is16 ? 3 : 0);
    PutU32(out + 34, static_cast<std::uint32_t>(imageSize));
    if (is16) {
        PutU32(out + 54, 0xF800);
        PutU32(out + 58, 0x07E0);
        PutU32(out + 62, 0x001F);
    }

    const std::size_t pixelBytes = static_cast<std::size_t>(width) * (bitsPerPixel / 8);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = out + dataOffset + rowSize * (height - 1 - y);
        const std::uint8_t* src = picture.constScanLine(y);
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(row, src, pixelBytes);
        } else {
            for (std::size_t i = 0; i < pixelBytes; i += bitsPerPixel / 8) {
                if (is16)
                    PutU16(row + i, *reinterpret_cast<const std::uint16_t*>(src + i));
                else
                    PutU32(row + i, *reinterpret_cast<const std::uint32_t*>(src + i));
            }
        }
        if (!is16) {
            // The fourth byte carries no colour; Qt keeps 0xFF there.
            for (int x = 0; x < width; ++x)
                row[4 * x + 3] = 0;
        }
        std::memset(row + pixelBytes, 0, static_cast<std::size_t>(rowSize) - pixelBytes);
    }
    return bytes;
}
