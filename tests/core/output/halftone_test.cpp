#include <gtest/gtest.h>

#include <cmath>

#include "output/crop.h"
#include "output/halftone.h"
#include "support/pictures.h"

namespace {

QImage Stretch(const QImage& page, int width, int height)
{
    QImage thumb(width, height, QImage::Format_RGB32);
    thumb.fill(Qt::magenta);  // every pixel must be overwritten
    HalftoneStretch(page, thumb);
    return thumb;
}

// 5-6-5 colours that widen to these 8-bit values exactly.
const QRgb kRed = qRgb(255, 0, 0);
const QRgb kBlue = qRgb(0, 0, 255);
const QRgb kOlive = qRgb(132, 130, 66);  // 10000b, 100000b, 01000b widened

TEST(OutputHalftone, UniformAreaKeepsItsColour)
{
    const QImage page = MakePage(97, 61, [](int, int) { return kOlive; });
    for (const QSize size :
         {QSize(13, 7), QSize(97, 61), QSize(96, 60), QSize(1, 1), QSize(250, 199), QSize(40, 150)}) {
        const QImage thumb = Stretch(page, size.width(), size.height());
        for (int y = 0; y < thumb.height(); ++y)
            for (int x = 0; x < thumb.width(); ++x)
                ASSERT_EQ(thumb.pixel(x, y), kOlive) << size.width() << "x" << size.height() << " at " << x << "," << y;
    }
}

TEST(OutputHalftone, CheckerReducedByTwoGivesTheMean)
{
    // Red and blue alternate; every 2 x 2 block holds two of each.
    const QImage page = MakePage(6, 4, [](int x, int y) { return (x + y) % 2 == 0 ? kRed : kBlue; });
    const QImage thumb = Stretch(page, 3, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(thumb.pixel(x, y), qRgb(128, 0, 128)) << x << "," << y;  // 127.5 rounds up
}

TEST(OutputHalftone, AveragesByCoveredArea)
{
    // Three columns into two: each target covers one and a half source
    // columns, so the middle column counts a third in each.
    const QImage page = MakePage(3, 1, [](int x, int) { return x == 0 ? kRed : x == 1 ? kBlue : qRgb(0, 0, 0); });
    const QImage thumb = Stretch(page, 2, 1);
    EXPECT_EQ(thumb.pixel(0, 0), qRgb(170, 0, 85));
    EXPECT_EQ(thumb.pixel(1, 0), qRgb(0, 0, 85));
}

TEST(OutputHalftone, NoShiftByHalfAPixel)
{
    // A mirror-symmetric page stays mirror-symmetric, in reduction and in
    // enlargement: a shift by half a pixel would break the symmetry.
    const QImage page = MakePage(40, 30, [](int x, int y) {
        const int dx = std::min(x, 39 - x);
        const int dy = std::min(y, 29 - y);
        return qRgb(dx * 12, dy * 8, (dx * dy) % 256);
    });
    for (const QSize size : {QSize(7, 5), QSize(13, 11), QSize(91, 67)}) {
        const QImage thumb = Stretch(page, size.width(), size.height());
        const int w = thumb.width();
        const int h = thumb.height();
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                ASSERT_EQ(thumb.pixel(x, y), thumb.pixel(w - 1 - x, y)) << w << "x" << h << " " << x << "," << y;
                ASSERT_EQ(thumb.pixel(x, y), thumb.pixel(x, h - 1 - y)) << w << "x" << h << " " << x << "," << y;
            }
    }
}

TEST(OutputHalftone, EnlargementInterpolatesBetweenNeighbours)
{
    // 2 pixels to 4: target centres at source 0.25 steps; the outer ones keep
    // the edge colour, the inner ones mix 3:1.
    const QImage page = MakePage(2, 1, [](int x, int) { return x == 0 ? qRgb(0, 0, 0) : qRgb(255, 255, 255); });
    const QImage thumb = Stretch(page, 4, 1);
    EXPECT_EQ(thumb.pixel(0, 0), qRgb(0, 0, 0));
    EXPECT_EQ(thumb.pixel(1, 0), qRgb(64, 64, 64));
    EXPECT_EQ(thumb.pixel(2, 0), qRgb(191, 191, 191));
    EXPECT_EQ(thumb.pixel(3, 0), qRgb(255, 255, 255));
}

TEST(OutputHalftone, ReductionKeepsTheLayoutOfAnAsymmetricPage)
{
    // Red "F"-like block top-left on blue: the block lands where it was.
    const QImage page = MakePage(60, 40, [](int x, int y) { return x < 20 && y < 10 ? kRed : kBlue; });
    const QImage thumb = Stretch(page, 6, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(thumb.pixel(x, y), x < 2 && y < 1 ? kRed : kBlue) << x << "," << y;
}

TEST(OutputHalftone, ThirtyTwoAndTwentyFourBitSourcesToo)
{
    for (const QImage::Format format : {QImage::Format_RGB32, QImage::Format_RGB888}) {
        QImage page(4, 2, format);
        page.fill(qRgb(10, 20, 30));
        page.setPixel(0, 0, qRgb(50, 60, 70));
        const QImage thumb = Stretch(page, 2, 1);
        EXPECT_EQ(thumb.pixel(0, 0), qRgb(20, 30, 40)) << format;
        EXPECT_EQ(thumb.pixel(1, 0), qRgb(10, 20, 30)) << format;
    }
    // A true-colour page reduces exactly as the same picture in 32 bits, both
    // ways (a reduction and an enlargement), every level kept.
    QImage gradient(256, 7, QImage::Format_RGB888);
    for (int y = 0; y < gradient.height(); ++y)
        for (int x = 0; x < gradient.width(); ++x)
            gradient.setPixel(x, y, qRgb(x, 255 - x, (x * 7 + y * 31) & 0xFF));
    for (const QSize size : {QSize(100, 3), QSize(300, 11)})
        EXPECT_EQ(Stretch(gradient, size.width(), size.height()),
                  Stretch(gradient.convertToFormat(QImage::Format_RGB32), size.width(), size.height()));
}

TEST(OutputCrop, KeepsTheTopRowsAndComparesStrictly)
{
    const QImage page = MakePage(5, 4, [](int x, int y) { return qRgb(x * 40, y * 60, 0); });
    struct Case {
        int crop;
        int height;
    } const cases[] = {{4, 4}, {5, 4}, {3, 3}, {1, 1}, {0, 0}, {-2, 0}};
    for (const Case c : cases) {
        QImage picture = page;
        CropToHeight(picture, c.crop);
        ASSERT_EQ(picture.height(), c.height) << c.crop;
        if (c.height == 0)
            continue;
        EXPECT_EQ(picture.width(), 5);
        EXPECT_EQ(picture.format(), QImage::Format_RGB16);
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < 5; ++x)
                EXPECT_EQ(picture.pixel(x, y), page.pixel(x, y));
    }
}

// A tall page is never held twice for its crop: the rows kept stay where they
// are, and only a change to the cropped picture makes it a copy of its own,
// leaving the original rows as they were.
TEST(OutputCrop, KeepsTheRowsInPlaceUntilChanged)
{
    QImage picture = MakePage(7, 6, [](int x, int y) { return qRgb(x * 30, y * 40, 90); });
    const QImage before = picture.copy();
    const uchar* rows = picture.constBits();
    CropToHeight(picture, 4);
    EXPECT_EQ(picture.constBits(), rows) << "the rows kept were copied";
    CropToHeight(picture, 3);
    EXPECT_EQ(picture.constBits(), rows);
    ASSERT_EQ(picture.size(), QSize(7, 3));
    EXPECT_EQ(picture.format(), before.format());
    EXPECT_EQ(picture.bytesPerLine(), before.bytesPerLine());
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 7; ++x)
            EXPECT_EQ(picture.pixel(x, y), before.pixel(x, y));

    QImage changed = picture;
    changed.setPixel(0, 0, qRgb(255, 255, 255));
    EXPECT_NE(changed.constBits(), rows);
    EXPECT_EQ(picture.pixel(0, 0), before.pixel(0, 0));
    EXPECT_EQ(changed.pixel(1, 2), before.pixel(1, 2));
}

}  // namespace
