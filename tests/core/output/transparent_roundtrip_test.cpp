// A transparent page (8 bits a channel and alpha) written as PNG and WebP,
// read back by Pillow: its alpha as it was, its colours where it is opaque.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "base/page_bitmap.h"
#include "output/image_writer.h"
#include "support/decoders.h"
#include "support/picture_compare.h"

namespace {

// Columns of alpha 0, 128 and 255 in turn, each three pixels wide; the
// colours change from cell to cell of 24 x 16 along both axes, so that a
// channel out of place shows, and lossy WebP keeps them near.
QImage TransparentPage(int width, int height)
{
    QImage page(width, height, kTransparentPageFormat);
    for (int y = 0; y < height; ++y) {
        uchar* row = page.scanLine(y);
        for (int x = 0; x < width; ++x, row += 4) {
            const int alpha[3] = {0, 128, 255};
            row[0] = uchar(x / 24 * 37);
            row[1] = uchar(y / 16 * 23);
            row[2] = uchar(200 - x / 24 * 11);
            row[3] = uchar(alpha[(x / 3) % 3]);
        }
    }
    return page;
}

struct Case {
    const char* file;
    QSize size;
    int colourTolerance;  // WebP is lossy in colour, lossless in alpha
};

TEST(TransparentPageFiles, AlphaAndOpaqueColoursSurviveTheDecoder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The tall picture is compressed in bands (more than 1 MiB of rows).
    const Case cases[] = {{"small.png", {31, 7}, 0},
                          {"tall.png", {300, 1200}, 0},
                          {"small.webp", {31, 7}, 40},
                          {"tall.webp", {300, 1200}, 40}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const QImage page = TransparentPage(c.size.width(), c.size.height());
        const QString path = dir.filePath(QString::fromLatin1(c.file));
        WriteImageFile(page, path, PictureRole::FullImage);

        const QImage alpha = DecodeAlphaWithPillow(path);
        ASSERT_EQ(alpha.size(), c.size);
        const QImage colours = DecodeWithPillow(path);
        ASSERT_EQ(colours.size(), c.size);
        int wrongAlpha = 0, wrongColour = 0;
        for (int y = 0; y < c.size.height(); ++y) {
            for (int x = 0; x < c.size.width(); ++x) {
                const uchar* expected = page.constScanLine(y) + x * 4;
                wrongAlpha += alpha.constScanLine(y)[x] != expected[3];
                // Away from the cells' edges, where lossy WebP mixes colours.
                const bool inside = c.colourTolerance == 0
                                    || (x % 24 >= 4 && x % 24 < 20 && y % 16 >= 4 && y % 16 < 12);
                if (expected[3] == 255 && inside)
                    wrongColour += !Near(colours.pixel(x, y), qRgb(expected[0], expected[1], expected[2]),
                                         c.colourTolerance);
            }
        }
        EXPECT_EQ(wrongAlpha, 0);
        EXPECT_EQ(wrongColour, 0);
    }
}

}  // namespace
