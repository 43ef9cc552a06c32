/*
 * Paints text onto page bitmaps and measures the result in pixels: first the message image that
 * stands in for a page, then the date stamp drawn over one. The tests find the box around
 * everything that differs from the background and compare its place and size with the expected
 * layout. Font sizes and rows are also checked as plain numbers, through the functions that
 * compute them.
 */
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QRect>

#include "date_stamp.h"
#include "frontend/text_font.h"
#include "message_image.h"
#include "support/picture_compare.h"

namespace {

const QSize kScreen(1920, 1080);

// Counts exact matches only, so the blended pixels at the edges of smoothed letters are left out.
// The colour has to be opaque, as qRgb() makes it, because pixel() returns the alpha too.
int CountPixels(const QImage& image, QRgb colour)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += image.pixel(x, y) == colour;
    return count;
}

}  // namespace

TEST(MessageImage, TimeoutIsBlackOnWhiteCentredAt72Points)
{
    // The bitmap starts with another size and colour, so leftovers of the old page would show.
    PageBitmap bitmap(300, 200, kPageBitmapFormat);
    bitmap.fill(Qt::red);
    PaintMessageImage(bitmap, QStringLiteral("Timeout!"), kScreen, 96, 0xFFFFFF, 0x000000);

    ASSERT_EQ(bitmap.size(), kScreen);
    EXPECT_EQ(bitmap.format(), kPageBitmapFormat);  // a captured page keeps its format
    EXPECT_EQ(MessageImageFontSize(QStringLiteral("Timeout!"), kScreen, 96), 72);

    const QRect ink = InkBounds(bitmap, qRgb(255, 255, 255));
    ASSERT_FALSE(ink.isEmpty());
    // Centred: the ink's middle lies near the picture's middle (glyph bearings
    // and the font's leading make it differ by a few pixels).
    EXPECT_NEAR(ink.center().x(), kScreen.width() / 2, 6);
    EXPECT_NEAR(ink.center().y(), kScreen.height() / 2, 20);
    // 72 points at 96 dpi is 96 pixels: the letters are that large.
    EXPECT_GT(ink.height(), 50);
    EXPECT_LT(ink.height(), 100);
    EXPECT_GT(CountPixels(bitmap, qRgb(0, 0, 0)), 1000);
}

TEST(MessageImage, ColoursComeFromTheJobAndNeverCapturedBitmapGetsDisplayFormat)
{
    PageBitmap never;  // the run ended in a message before any page was captured
    // Colours are given with red in the lowest byte: 0x00FFFF has red and green full and blue at
    // 0, which is yellow.
    PaintMessageImage(never, QStringLiteral("Timeout!"), kScreen, 96, 0x000000, 0x00FFFF);
    EXPECT_EQ(never.format(), kThumbBitmapFormat);
    EXPECT_EQ(never.pixel(0, 0), qRgb(0, 0, 0));
    EXPECT_EQ(never.pixel(1919, 1079), qRgb(0, 0, 0));
    EXPECT_GT(CountPixels(never, qRgb(255, 255, 0)), 1000);  // yellow letters
}

TEST(MessageImage, LongTextShrinksUntilItFitsAndTooLongTextUsesTheSmallestSize)
{
    const QString url = QStringLiteral("Unable to retrieve data from \"http://127.0.0.1:9/%1\"! Error Code: -102.")
                            .arg(QString(60, QLatin1Char('a')));
    const int points = MessageImageFontSize(url, kScreen, 96);
    EXPECT_LT(points, 72);
    // Sizes go down from 72 in steps of 5.
    EXPECT_EQ((72 - points) % 5, 0);
    EXPECT_LT(QFontMetrics(MsSansSerifFont(points, 96, QFont::Bold)).horizontalAdvance(url), kScreen.width());
    // One step larger must not fit, which proves that the shrinking stopped at the first size that
    // does.
    EXPECT_GE(QFontMetrics(MsSansSerifFont(points + 5, 96, QFont::Bold)).horizontalAdvance(url), kScreen.width());

    PageBitmap bitmap(10, 10, kPageBitmapFormat);
    PaintMessageImage(bitmap, url, kScreen, 96, 0xFFFFFF, 0);
    const QRect ink = InkBounds(bitmap, qRgb(255, 255, 255));
    EXPECT_GT(ink.left(), 0);
    EXPECT_LT(ink.right(), kScreen.width() - 1);

    // Fourteen steps of 5 down from 72 end at 2, the smallest size, used even though the text is
    // still too wide.
    EXPECT_EQ(MessageImageFontSize(QString(5000, QLatin1Char('W')), kScreen, 96), 2);
}

TEST(DateStamp, RowsFollowThePosition)
{
    struct Case {
        int position;
        int height;
        int textHeight;
        int top;
    };
    // With text 13 high on 1000 rows, position 0 leaves two text heights below the top of the
    // stamp (1000 - 26 = 974), position 1 gives 500 - 6 = 494 and position 2 gives 26. The unknown
    // position 7 falls back to the row of position 0.
    const Case cases[] = {
        {0, 1000, 13, 974}, {1, 1000, 13, 494}, {2, 1000, 13, 26},
        {7, 1000, 13, 974}, {1, 1001, 13, 494},  // halves are whole-number divisions
    };
    for (const Case& c : cases)
        EXPECT_EQ(DateStampTop(c.position, c.height, c.textHeight), c.top) << c.position;
}

TEST(DateStamp, DrawsTheFormattedTimeCentredWithoutBackground)
{
    TCaptureJob job;
    job.StampFormat = QStringLiteral("yyyy-MM-dd HH:mm");
    job.MessageFontSize = 16;
    job.MessageFontColor = 0x0000FF;  // red
    const QDateTime when(QDate(2026, 12, 14), QTime(9, 5));
    // The height comes from the same font, size and weight as the stamp, so the rows expected
    // below follow whatever font the machine has.
    const int th = QFontMetrics(MsSansSerifFont(16, 96, QFont::Bold)).height();

    for (int position : {0, 1, 2}) {
        job.StampPosition = position;
        PageBitmap page(640, 1000, kPageBitmapFormat);
        page.fill(Qt::blue);
        DrawDateStamp(page, job, when, 96);

        const QRect ink = InkBounds(page, qRgb(0, 0, 255));
        ASSERT_FALSE(ink.isEmpty()) << position;
        const int top = DateStampTop(position, 1000, th);
        EXPECT_GE(ink.top(), top) << position;
        EXPECT_LE(ink.bottom(), top + th) << position;
        EXPECT_NEAR(ink.center().x(), 320, 4) << position;
        // Clear brush: the page shows between the letters inside the text's box.
        EXPECT_EQ(page.pixel(ink.left() + 1, top), qRgb(0, 0, 255)) << position;
        EXPECT_GT(CountPixels(page, qRgb(255, 0, 0)), 50) << position;
    }
}
