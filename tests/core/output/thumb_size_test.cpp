/*
 * Table-driven checks of the thumbnail size arithmetic and of the rounding under it. One table
 * feeds page sizes and thumbnail settings to ComputeThumbSize and compares both sides of the
 * result. The other calls RoundHalfToEven directly on ties, near ties and values far beyond 64
 * bits. No picture is made; only numbers are compared.
 */
#include <gtest/gtest.h>

#include "output/thumb_size.h"

namespace {

// fillWidth picks the rule: 0 scales to thumbWidth, 1 to thumbHeight, and other values apply
// percent to both sides. The expected sides are qint64 because a huge percent gives sizes beyond
// 32 bits.
struct ThumbSizeCase {
    const char* what;
    int fillWidth;
    int thumbWidth;
    int thumbHeight;
    double percent;
    int pageWidth;
    int pageHeight;
    qint64 width;
    qint64 height;
};

// By width, the height is thumbWidth * pageHeight / pageWidth: 100 * 1003 / 200 = 501.5 becomes
// 502, while 100 * 1001 / 200 = 500.5 becomes 500. A page of width 0 keeps the asked width and
// gets height 0.
const ThumbSizeCase kCases[] = {
    {"by width, 500.2 rounds down", 0, 200, 0, 0, 1000, 2501, 200, 500},
    {"by width, 500.5 goes to even 500", 0, 100, 0, 0, 200, 1001, 100, 500},
    {"by width, 501.5 goes to even 502", 0, 100, 0, 0, 200, 1003, 100, 502},
    {"by width, 0.5 goes to even 0", 0, 1, 0, 0, 200, 100, 1, 0},
    {"by width, enlargement", 0, 1600, 0, 0, 800, 601, 1600, 1202},
    {"by width, 0 gives an empty thumbnail", 0, 0, 0, 0, 800, 600, 0, 0},
    {"by width, negative stays negative", 0, -100, 0, 0, 800, 600, -100, -75},
    // 100000 * 40000 wraps a 32-bit product to a negative number.
    {"by width, product beyond 32 bits", 0, 100000, 0, 0, 1920, 40000, 100000, 2083333},
    {"by width, product beyond 32 bits, exact", 0, 100000, 0, 0, 1000, 40000, 100000, 4000000},
    {"by height, 51.2 rounds down", 1, 0, 150, 0, 1024, 3000, 51, 150},
    {"by height, 2.5 goes to even 2", 1, 0, 1, 0, 5, 2, 2, 1},
    {"by height, 3.5 goes to even 4", 1, 0, 1, 0, 7, 2, 4, 1},
    {"by height, product beyond 32 bits", 1, 0, 70000, 0, 40000, 1000, 2800000, 70000},
    {"percent, 400.5 and 300.5 go to even", 2, 0, 0, 50, 801, 601, 400, 300},
    {"percent, above 100 enlarges", 2, 0, 0, 150, 800, 600, 1200, 900},
    {"percent, 0", 2, 0, 0, 0, 800, 600, 0, 0},
    {"percent, rounds to 0", 2, 0, 0, 0.01, 800, 600, 0, 0},
    {"percent, fraction", 2, 0, 0, 12.5, 1000, 333, 125, 42},
    {"percent, negative", 2, 0, 0, -10, 800, 600, -80, -60},
    {"percent, huge stays huge", 2, 0, 0, 1e12, 1920, 1080, 19200000000000, 10800000000000},
    {"other rule values count as percent", 7, 10, 10, 50, 100, 60, 50, 30},
    {"empty page by width", 0, 100, 0, 0, 0, 0, 100, 0},
};

TEST(OutputThumbSize, FollowsTheRulesAndRoundsHalfToEven)
{
    for (const ThumbSizeCase& c : kCases) {
        const ThumbSize size = ComputeThumbSize(c.fillWidth, c.thumbWidth, c.thumbHeight, c.percent, c.pageWidth,
                                                c.pageHeight);
        EXPECT_EQ(size.Width, c.width) << c.what;
        EXPECT_EQ(size.Height, c.height) << c.what;
    }
}

TEST(OutputThumbSize, RoundHalfToEven)
{
    // Ties go to the even neighbour on both sides of zero, and magnitudes too large for qint64
    // stop at 2^62 with their sign kept.
    const std::pair<double, qint64> cases[] = {
        {0.5, 0},
        {1.5, 2},
        {2.5, 2},
        {-0.5, 0},
        {-1.5, -2},
        {-2.5, -2},
        {2.4999, 2},
        {2.5001, 3},
        {-2.6, -3},
        {1e300, qint64(1) << 62},
        {-1e300, -(qint64(1) << 62)},
    };
    for (const auto& [value, rounded] : cases)
        EXPECT_EQ(RoundHalfToEven(value), rounded) << value;
}

}  // namespace
