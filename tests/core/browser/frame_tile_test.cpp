#include "browser/page/frame_tile.h"
#include "browser/page/png_tile.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

namespace {

QByteArray Png(int width, int height)
{
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return png;
}

}  // namespace

TEST(FrameTile, PngSizeIsReadFromItsHeaderAlone)
{
    const QByteArray png = Png(1920, 1080);
    EXPECT_TRUE(PngHasSize(png, {1920, 1080}));
    EXPECT_TRUE(PngHasSize(png.left(24), {1920, 1080}));
    const struct {
        QByteArray bytes;
        QSize size;
    } refused[] = {
        {png, {1080, 1920}},
        {png, {1920, 1081}},
        {png.left(23), {1920, 1080}},
        {QByteArray(), {0, 0}},
        {"GIF89a" + png.mid(6), {1920, 1080}},
        // Another first chunk than the header.
        {png.left(12) + "IDAT" + png.mid(16), {1920, 1080}},
    };
    for (const auto& c : refused)
        EXPECT_FALSE(PngHasSize(c.bytes, c.size)) << c.bytes.left(16).toHex().toStdString();
}

// Only a tile that is the whole viewport, where the page was scrolled to,
// is drawn as a frame.
TEST(FrameTile, OnlyTheWholeViewportWhereThePageStandsIsAFrame)
{
    const QSize viewport(1280, 720);
    const struct {
        QRect tile;
        int areaLeft;
        double y, scrolled, scale;
        bool frame;
    } cases[] = {
        {{0, 7200, 1280, 720}, 0, 7200, 7200, 1, true},   {{0, 0, 2560, 1440}, 0, 0, 0, 2, true},
        {{0, 7200, 1280, 720}, 0, 7200, 7190, 1, false},  // the page ended above
        {{0, 7200, 1280, 500}, 0, 7200, 7200, 1, false},  // the last, shorter tile
        {{0, 7200, 1200, 720}, 0, 7200, 7200, 1, false},  // narrower than the viewport
        {{0, 7200, 1280, 720}, 40, 7200, 7200, 1, false},  // an area off the left edge
        {{0, 0, 1280, 720}, 0, 0, 0, 2, false},  // half the device pixels
    };
    for (const auto& c : cases)
        EXPECT_EQ(TileIsViewport(c.tile, c.areaLeft, c.y, c.scrolled, viewport, c.scale), c.frame)
            << c.tile.y() << " " << c.tile.width() << "x" << c.tile.height() << " scale " << c.scale;
}
