#include "browser/page/png_tile.h"

#include <QBuffer>
#include <QImageWriter>

#include <gtest/gtest.h>
#include <zlib.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <random>
#include <vector>

namespace {

// An odd-sized picture with no symmetry: noise, a gradient and flat runs, so
// every filter and a channel swap or an off-by-one row would show.
QImage Fixture(int width, int height)
{
    QImage picture(width, height, QImage::Format_RGB32);
    std::mt19937 random(7);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < width; ++x) {
            if (y % 3 == 0)
                row[x] = qRgb(int(random() & 0xFF), int(random() & 0xFF), int(random() & 0xFF));
            else if (y % 3 == 1)
                row[x] = qRgb(x * 255 / width, y * 255 / height, 200);
            else
                row[x] = x < width / 3 ? qRgb(250, 10, 40) : qRgb(3, 140, 255);
        }
    }
    return picture;
}

void PutChunk(QByteArray& png, const char* type, const QByteArray& data)
{
    const auto be32 = [&](std::uint32_t v) {
        png.append(char(v >> 24)).append(char(v >> 16)).append(char(v >> 8)).append(char(v));
    };
    be32(std::uint32_t(data.size()));
    const QByteArray typed = QByteArray(type, 4) + data;
    png.append(typed);
    be32(std::uint32_t(crc32(0, reinterpret_cast<const Bytef*>(typed.constData()), uInt(typed.size()))));
}

int Paeth(int a, int b, int c)
{
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return pa <= pb && pa <= pc ? a : (pb <= pc ? b : c);
}

// An 8-bit RGB PNG as the engine writes one, but with every row filter in
// turn (row y uses filter y % 5) and the data split over several IDAT chunks
// (of piece bytes, or three, with the stream's lastPiece bytes in one of
// their own), its zlib stream first given to damage.
QByteArray EveryFilterPng(const QImage& picture, qsizetype piece = 0,
                          const std::function<void(QByteArray&)>& damage = {}, qsizetype lastPiece = 0)
{
    const int width = picture.width();
    const size_t rowBytes = size_t(width) * 3;
    QByteArray raw;
    std::vector<unsigned char> previous(rowBytes, 0), current(rowBytes);
    for (int y = 0; y < picture.height(); ++y) {
        const auto* source = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        for (int x = 0; x < width; ++x) {
            current[3 * x] = static_cast<unsigned char>(qRed(source[x]));
            current[3 * x + 1] = static_cast<unsigned char>(qGreen(source[x]));
            current[3 * x + 2] = static_cast<unsigned char>(qBlue(source[x]));
        }
        const int filter = y % 5;
        raw.append(char(filter));
        for (size_t i = 0; i < rowBytes; ++i) {
            const int left = i >= 3 ? current[i - 3] : 0, up = previous[i], upLeft = i >= 3 ? previous[i - 3] : 0;
            const int predictor = filter == 1   ? left
                                  : filter == 2 ? up
                                  : filter == 3 ? (left + up) / 2
                                  : filter == 4 ? Paeth(left, up, upLeft)
                                                : 0;
            raw.append(char((current[i] - predictor) & 0xFF));
        }
        previous = current;
    }
    QByteArray compressed = qCompress(raw).mid(4);  // a zlib stream after Qt's length prefix
    if (damage)
        damage(compressed);
    const QByteArray last = compressed.right(lastPiece);
    compressed.chop(lastPiece);
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    QByteArray header;
    for (const std::uint32_t v : {std::uint32_t(width), std::uint32_t(picture.height())})
        header.append(char(v >> 24)).append(char(v >> 16)).append(char(v >> 8)).append(char(v));
    header.append(char(8)).append(char(2)).append(char(0)).append(char(0)).append(char(0));
    PutChunk(png, "IHDR", header);
    if (piece == 0)
        piece = compressed.size() / 3 + 1;
    for (qsizetype at = 0; at < compressed.size(); at += piece)
        PutChunk(png, "IDAT", compressed.mid(at, piece));
    if (!last.isEmpty())
        PutChunk(png, "IDAT", last);
    PutChunk(png, "IEND", {});
    return png;
}

QByteArray QtPng(const QImage& picture)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    EXPECT_TRUE(writer.write(picture));
    return png;
}

QImage Canvas(QImage::Format format)
{
    QImage canvas(40, 30, format);
    canvas.fill(QColor(1, 2, 3));
    return canvas;
}

// The tile lands exactly where it was asked for, as Qt would read and convert
// it, and nothing around it changes.
void ExpectPlacedLikeQt(const QByteArray& png, QImage::Format format)
{
    const QRect tile(5, 3, 23, 17);
    QImage target = Canvas(format);
    ASSERT_EQ(PlaceTile(png, target, tile), QString());
    const QImage expected = QImage::fromData(png, "PNG").convertToFormat(format);
    ASSERT_EQ(expected.size(), tile.size());
    for (int y = 0; y < target.height(); ++y)
        for (int x = 0; x < target.width(); ++x) {
            const QRgb want = tile.contains(x, y) ? expected.pixel(x - tile.x(), y - tile.y())
                                                  : Canvas(format).pixel(x, y);
            ASSERT_EQ(target.pixel(x, y), want) << "at " << x << ", " << y;
        }
}

TEST(PlaceTile, EngineKindOfPngWithEveryFilterEqualsQtsReading)
{
    // The 5-6-5 page and the true-colour page.
    ExpectPlacedLikeQt(EveryFilterPng(Fixture(23, 17)), QImage::Format_RGB16);
    ExpectPlacedLikeQt(EveryFilterPng(Fixture(23, 17)), QImage::Format_RGB888);
}

// The zlib header and checksum may lie in any chunk: here every chunk
// holds one byte of the stream.
TEST(PlaceTile, StreamSplitIntoChunksOfOneByteIsPlaced)
{
    ExpectPlacedLikeQt(EveryFilterPng(Fixture(23, 17), 1), QImage::Format_RGB888);
}

TEST(PlaceTile, OtherPicturesAndTargetsGoThroughQt)
{
    QImage withAlpha = Fixture(23, 17).convertToFormat(QImage::Format_ARGB32);
    withAlpha.setPixel(4, 4, qRgba(200, 100, 50, 128));
    for (const QByteArray& png : {QtPng(Fixture(23, 17)), QtPng(withAlpha)})
        for (const QImage::Format format : {QImage::Format_RGB16, QImage::Format_RGB888, QImage::Format_RGB32})
            ExpectPlacedLikeQt(png, format);
    ExpectPlacedLikeQt(EveryFilterPng(Fixture(23, 17)), QImage::Format_RGB32);
}

// Every count told on the way is of rows already in place, in order, short
// of the tile's last row; a picture read by Qt tells nothing.
TEST(PlaceTile, RowsToldOnTheWayAreInPlace)
{
    const QImage picture = Fixture(23, 200);
    const QImage expected = picture.convertToFormat(QImage::Format_RGB16);
    const QRect tile(0, 7, 23, 200);
    QImage target(23, 210, QImage::Format_RGB16);
    target.fill(Qt::black);
    std::vector<int> told;
    const auto check = [&](int rows) {
        told.push_back(rows);
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < tile.width(); ++x)
                ASSERT_EQ(target.pixel(x, tile.y() + y), expected.pixel(x, y)) << "row " << y << " of " << rows;
    };
    ASSERT_EQ(PlaceTile(EveryFilterPng(picture), target, tile, check), QString());
    EXPECT_EQ(told, (std::vector<int>{64, 128, 192}));

    told.clear();
    QImage trueColour(23, 210, QImage::Format_RGB32);
    ASSERT_EQ(PlaceTile(QtPng(picture), trueColour, tile, [&](int rows) { told.push_back(rows); }), QString());
    EXPECT_TRUE(told.empty());
}

TEST(PlaceTile, WrongSizeOrDamagedPictureIsRefusedWithAReason)
{
    const QByteArray png = EveryFilterPng(Fixture(23, 17));
    QImage target = Canvas(QImage::Format_RGB16);
    EXPECT_EQ(PlaceTile(png, target, QRect(0, 0, 23, 16)),
              "The web engine drew 23 x 17 pixels where 23 x 16 were asked for");
    EXPECT_EQ(PlaceTile(png, target, QRect(30, 0, 23, 17)), "The tile lies outside the picture");
    EXPECT_EQ(PlaceTile(png.left(png.size() / 2), target, QRect(0, 0, 23, 17)),
              "The web engine sent a damaged picture");
    QByteArray badFilter = png;
    badFilter[8 + 25 + 8 + 2] = char(0xFF);  // inside the compressed rows
    EXPECT_FALSE(PlaceTile(badFilter, target, QRect(0, 0, 23, 17)).isEmpty());
    EXPECT_FALSE(PlaceTile(QByteArray("not a picture"), target, QRect(0, 0, 23, 17)).isEmpty());
    // Rows that inflate cleanly but do not match the stream's checksum, a
    // checksum cut short, a header that is not one of a deflate stream, and
    // one that asks for a preset dictionary.
    const std::function<void(QByteArray&)> damages[] = {
        [](QByteArray& z) { z[z.size() - 1] = char(z[z.size() - 1] ^ 0x01); },
        [](QByteArray& z) { z.chop(2); },
        [](QByteArray& z) { z[1] = char(z[1] ^ 0x01); },
        [](QByteArray& z) { z[0] = char(0x79), z[1] = char(0x18); },
        [](QByteArray& z) { z[1] = char(0xBB); },
    };
    for (const auto& damage : damages)
        EXPECT_EQ(PlaceTile(EveryFilterPng(Fixture(23, 17), 0, damage), target, QRect(0, 0, 23, 17)),
                  "The web engine sent a damaged picture");

    // The stream's checksum counts, wherever its four bytes lie among the
    // chunks; the last rows are placed before it is read.
    const std::function<void(QByteArray&)> wrongChecksum = [](QByteArray& z) {
        z[z.size() - 1] = char(z[z.size() - 1] + 1);
    };
    for (const qsizetype lastPiece : {0, 1, 2, 3, 4, 5}) {
        SCOPED_TRACE(::testing::Message() << "last IDAT of " << lastPiece << " bytes");
        EXPECT_EQ(PlaceTile(EveryFilterPng(Fixture(23, 17), 0, {}, lastPiece), target, QRect(0, 0, 23, 17)), QString());
        EXPECT_EQ(PlaceTile(EveryFilterPng(Fixture(23, 17), 0, wrongChecksum, lastPiece), target, QRect(0, 0, 23, 17)),
                  "The web engine sent a damaged picture");
    }
}

}  // namespace
