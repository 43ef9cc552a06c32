#include "render/capture_area.h"

#include <gtest/gtest.h>

namespace {

// An element's area: its border box widened to whole pixels, the padding
// stopping at the page's edges, the element itself never cut.
TEST(CaptureArea, ElementAreaWithPaddingWithinThePage)
{
    const QSize page(1000, 4000);
    struct Case {
        const char* name;
        QRectF element;
        int padding;
        QRect area;
    };
    const Case cases[] = {
        {"whole pixels", {100, 1500, 300, 2000}, 0, {100, 1500, 300, 2000}},
        {"padded", {100, 1500, 300, 2000}, 20, {80, 1480, 340, 2040}},
        {"fractions widen", {10.5, 20.25, 30.5, 40.5}, 0, {10, 20, 31, 41}},
        {"near the top left", {5, 5, 50, 60}, 20, {0, 0, 75, 85}},
        {"near the bottom right", {960, 3990, 30, 5}, 20, {940, 3970, 60, 30}},
        {"wider than the page", {-10, 0, 1200, 10}, 20, {-10, 0, 1200, 30}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ElementCaptureArea(c.element, c.padding, page), c.area);
    }
}

TEST(CaptureArea, DevicePixelsRoundToTheNearest)
{
    EXPECT_EQ(DevicePixels(1920, 1.0), 1920);
    EXPECT_EQ(DevicePixels(300, 2.0), 600);
    EXPECT_EQ(DevicePixels(75, 1.5), 113);  // 112.5 rounds up
    EXPECT_EQ(DevicePixels(0, 4.0), 0);
}

}  // namespace
