#include "browser/page/scrolled_tiles.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The tiles cover the picture once, row band by row band: no row left out,
// none drawn twice.
void ExpectCoverOnce(const std::vector<PlannedTile>& tiles, int width, int height)
{
    std::vector<int> drawn(size_t(width) * size_t(height), 0);
    for (const PlannedTile& tile : tiles)
        for (int y = tile.rect.top(); y <= tile.rect.bottom(); ++y)
            for (int x = tile.rect.left(); x <= tile.rect.right(); ++x)
                ++drawn[size_t(y) * size_t(width) + size_t(x)];
    for (size_t i = 0; i < drawn.size(); ++i)
        ASSERT_EQ(drawn[i], 1) << "pixel " << i % size_t(width) << "," << i / size_t(width);
    for (size_t i = 1; i < tiles.size(); ++i)
        EXPECT_GE(tiles[i].rect.y(), tiles[i - 1].rect.y());
}

TEST(ScrolledTiles, BandsCoverThePictureWithTheLastOnesCut)
{
    const std::vector<PlannedTile> tiles = BandsOfTiles(23, 17, 10, 7);
    ASSERT_EQ(tiles.size(), 9u);
    EXPECT_EQ(tiles.back().rect, QRect(20, 14, 3, 3));
    EXPECT_FALSE(tiles.back().scrolled);
    ExpectCoverOnce(tiles, 23, 17);
    EXPECT_TRUE(BandsOfTiles(0, 17, 10, 7).empty());
}

struct BelowCase {
    const char* name;
    int firstRow;
    int viewportRows;
    std::vector<QRect> expected;  // the scrolled tiles
    size_t plain;  // the bands kept before them
};

void PrintTo(const BelowCase& c, std::ostream* os)
{
    *os << c.name;
}

class ScrolledBelowCases : public ::testing::TestWithParam<BelowCase> {};

// A picture 5 wide and 23 high in bands of 7 rows (0, 7, 14, 21).
TEST_P(ScrolledBelowCases, BandsFromTheFirstRowOnAreScrolledAViewportAtATime)
{
    const BelowCase& c = GetParam();
    const std::vector<PlannedTile> tiles = ScrolledBelow(BandsOfTiles(5, 23, 5, 7), c.firstRow, c.viewportRows, 23);
    ExpectCoverOnce(tiles, 5, 23);
    ASSERT_GE(tiles.size(), c.plain);
    std::vector<QRect> scrolled;
    for (size_t i = 0; i < tiles.size(); ++i) {
        EXPECT_EQ(tiles[i].scrolled, i >= c.plain) << i;
        if (tiles[i].scrolled)
            scrolled.push_back(tiles[i].rect);
    }
    EXPECT_EQ(scrolled, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ScrolledBelowCases,
    ::testing::Values(
        // Fixed elements end inside the second band: two bands as before.
        BelowCase{"InsideABand", 9, 4, {QRect(0, 14, 5, 4), QRect(0, 18, 5, 4), QRect(0, 22, 5, 1)}, 2},
        // Ending on a band's first row keeps that band out of the plain ones.
        BelowCase{
            "OnABandsEdge", 7, 5, {QRect(0, 7, 5, 5), QRect(0, 12, 5, 5), QRect(0, 17, 5, 5), QRect(0, 22, 5, 1)}, 1},
        // Below the last band's start: everything as before.
        BelowCase{"BelowTheLastBand", 22, 4, {}, 4}, BelowCase{"NoViewport", 9, 0, {}, 4}),
    [](const ::testing::TestParamInfo<BelowCase>& param) { return std::string(param.param.name); });

TEST(ScrolledTiles, OnlyAnAreaWithinTheViewportsWidthAndThePageIsScrolledThrough)
{
    const QSize viewport(1920, 1080);
    const struct {
        QRect area;
        double scale;
        int page;
        bool expected;
    } cases[] = {
        {QRect(0, 0, 1920, 50000), 1, 50000, true},      {QRect(0, 0, 1920, 50000), 2, 50000, true},
        {QRect(0, 0, 1920, 50000), 1.3, 50000, true},  // 1404 rows
        {QRect(0, 0, 1920, 50000), 1.333, 50000, false},  // 1439.6 rows: not a whole number
        {QRect(0, 0, 1921, 50000), 1, 50000, false},  // wider than the viewport
        {QRect(100, 300, 300, 40000), 1, 50000, true},  // an element
        {QRect(0, 0, 1920, 50001), 1, 50000, false},  // below the page's end
        {QRect(0, 0, 1920, 1080), 1, 50000, false},  // one viewport
    };
    for (const auto& c : cases)
        EXPECT_EQ(CanScrollThrough(c.area, c.scale, viewport, c.page), c.expected)
            << c.area.width() << "x" << c.area.height() << " at " << c.scale;
}

}  // namespace
