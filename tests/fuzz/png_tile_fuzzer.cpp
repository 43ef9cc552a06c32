// The PNG tile inflater: a tile the engine drew, placed into the page bitmap
// at its place. Whatever the bytes, the tile is placed or refused with a
// reason, and no pixel outside the tile's rectangle changes.

#include <QImage>

#include <cstdint>
#include <cstring>

#include "browser/page/png_tile.h"
#include "fuzz/fuzz_transport.h"

namespace {

std::uint32_t BigEndian32(const std::uint8_t* p)
{
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

// Every byte outside the tile's rectangle still holds what it held before.
bool OutsideUntouched(const QImage& picture, const QImage& before, const QRect& tile)
{
    const int bytesPerPixel = picture.depth() / 8;
    const size_t rowBytes = size_t(picture.width()) * size_t(bytesPerPixel);
    for (int y = 0; y < picture.height(); ++y) {
        const uchar* now = picture.constScanLine(y);
        const uchar* then = before.constScanLine(y);
        if (y < tile.top() || y > tile.bottom()) {
            if (std::memcmp(now, then, rowBytes) != 0)
                return false;
            continue;
        }
        const size_t left = size_t(tile.left()) * size_t(bytesPerPixel);
        const size_t right = size_t(tile.right() + 1) * size_t(bytesPerPixel);
        if (std::memcmp(now, then, left) != 0 || std::memcmp(now + right, then + right, rowBytes - right) != 0)
            return false;
    }
    return true;
}

void PlaceInto(QImage::Format format, const QByteArray& png, const QRect& tile)
{
    QImage target(tile.right() + 6, tile.bottom() + 4, format);
    for (int y = 0; y < target.height(); ++y) {
        uchar* row = target.scanLine(y);
        for (qsizetype i = 0; i < target.bytesPerLine(); ++i)
            row[i] = uchar(i * 37 + y * 11);
    }
    const QImage before = target.copy();
    const QString error = PlaceTile(png, target, tile);
    FUZZ_CHECK(error.isEmpty() || !error.trimmed().isEmpty());
    FUZZ_CHECK(target.size() == before.size() && target.format() == before.format());
    FUZZ_CHECK(OutsideUntouched(target, before, tile));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    EnsureApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray png(reinterpret_cast<const char*>(data), qsizetype(size));
    // The tile asked for is the size the header claims, when that is small,
    // so the pixels themselves are read; otherwise a fixed one.
    QRect tile(3, 2, 16, 16);
    if (size >= 24) {
        const std::uint32_t width = BigEndian32(data + 16);
        const std::uint32_t height = BigEndian32(data + 20);
        if (width >= 1 && width <= 300 && height >= 1 && height <= 300)
            tile = QRect(3, 2, int(width), int(height));
    }
    PlaceInto(QImage::Format_RGB16, png, tile);
    PlaceInto(QImage::Format_RGB32, png, tile);
    return 0;
}
