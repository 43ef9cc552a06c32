#include <gtest/gtest.h>

#include "base/display.h"
#include "base/screen_metrics.h"

TEST(ScreenMetrics, WithoutDisplayIsTheVirtualScreen)
{
    ASSERT_FALSE(GraphicalDisplayReachable());  // the tests run on the offscreen platform
    const ScreenMetrics m = PrimaryScreenMetrics();
    EXPECT_EQ(m.pixels, QSize(1920, 1080));
    EXPECT_EQ(m.logicalDpiX, 96);
    EXPECT_EQ(m.logicalDpiY, 96);
    EXPECT_NEAR(m.millimetres.width(), 508.0, 1e-9);
    EXPECT_NEAR(m.millimetres.height(), 285.75, 1e-9);
}
