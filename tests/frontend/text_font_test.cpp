#include <gtest/gtest.h>

#include <QFontInfo>

#include "frontend/text_font.h"

namespace {

TEST(FrontendTextFont, ColoursHoldRedInTheLowByte)
{
    struct Case {
        int value;
        QColor colour;
    };
    const Case cases[] = {
        {0, QColor(0, 0, 0)},
        {255, QColor(255, 0, 0)},
        {32768, QColor(0, 128, 0)},
        {16711680, QColor(0, 0, 255)},
        {65535, QColor(255, 255, 0)},
        {16777215, QColor(255, 255, 255)},
        {0x123456, QColor(0x56, 0x34, 0x12)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ColorFromBgr(c.value), c.colour) << c.value;
}

// "MS Sans Serif" at 8 points on a 96 dpi screen is 11 pixels high, the
// window font's height; the installed Liberation Sans is what is drawn.
TEST(FrontendTextFont, MsSansSerifIsLiberationSansSizedInPoints)
{
    const QFont window = MsSansSerifFont(8, 96, QFont::Normal);
    EXPECT_EQ(window.pixelSize(), 11);
    EXPECT_FALSE(window.bold());
    EXPECT_EQ(QFontInfo(window).family(), QStringLiteral("Liberation Sans"));

    const QFont stamp = MsSansSerifFont(72, 120, QFont::Bold);
    EXPECT_EQ(stamp.pixelSize(), 120);
    EXPECT_TRUE(QFontInfo(stamp).bold());
    EXPECT_EQ(MsSansSerifFont(0, 96, QFont::Bold).pixelSize(), 1);
}

}  // namespace
