// A stored position that would put the window off the screens attached now.

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>

#include "desktop/window_fixture.h"
#include "settings/registry.h"
#include "settings/settings_store.h"
#include "support/wait_until.h"
#include "window_placement.h"

namespace {

// One row for WhollyVisiblePlace: the window's frame, the screens' usable areas, and the top left
// corner expected back. The frame's size is input only; no row expects it to change.
struct PlaceCase {
    const char* what;
    QRect frame;
    QList<QRect> areas;
    QPoint place;
};

// Needs no window and no X server screens: the areas are passed in, so layouts the test machine
// does not have can be tried.
TEST(WindowPlacement, MovesTheWindowTheShortestWayOntoTheNearestScreen)
{
    const QRect left(0, 0, 1600, 1000);
    // Stands beside the left screen but 200 lower. It spans x 1600 to 2880 and y 200 to 1224, so a
    // 520 x 528 frame fits with its corner at 2360,696 at the furthest, the place the "far away"
    // row expects.
    const QRect right(1600, 200, 1280, 1024);
    // A panel at the top of the left screen.
    const QRect leftBelowPanel(0, 30, 1600, 970);
    // The corner moves just as far as needed, each axis by itself. For "bottom off goes up" the
    // lowest top is 1000 - 528 = 472, while x stays 300. For "across two screens" the frame covers
    // x 1500 to 2020, 100 pixels on the left screen and 420 on the right, so it moves to x 1600.
    const PlaceCase cases[] = {
        {"inside stays", QRect(100, 100, 520, 528), {left}, QPoint(100, 100)},
        {"on the second screen stays", QRect(2000, 600, 520, 528), {left, right}, QPoint(2000, 600)},
        {"bottom off goes up", QRect(300, 708, 520, 528), {left}, QPoint(300, 472)},
        {"right and bottom off", QRect(1500, 900, 520, 528), {left}, QPoint(1080, 472)},
        {"left and top off", QRect(-50, -20, 520, 528), {leftBelowPanel}, QPoint(0, 30)},
        {"far away goes to the nearest", QRect(5000, 5000, 520, 528), {left, right}, QPoint(2360, 696)},
        {"across two screens: the one it overlaps most", QRect(1500, 300, 520, 528), {left, right}, QPoint(1600, 300)},
        {"unplugged screen's place", QRect(-1400, 100, 520, 528), {right}, QPoint(1600, 200)},
        // Too tall (scale 2 on a small screen): the title bar stays on it.
        {"taller than the screen", QRect(100, 300, 520, 1056), {left}, QPoint(100, 0)},
        {"no screens", QRect(-999, -999, 520, 528), {}, QPoint(-999, -999)},
    };
    for (const PlaceCase& test : cases)
        EXPECT_EQ(WhollyVisiblePlace(test.frame, test.areas), test.place) << test.what;
}

const QString kKeyPath = QStringLiteral("HKEY_CURRENT_USER\\Software\\Norvalen\\Pixelpress");

class StoredPositionTest : public WindowTest {
protected:
    // A failed ASSERT_TRUE leaves this helper only, not the test that called it; the test goes on
    // with no position stored.
    static void StorePosition(int left, int top)
    {
        TRegistry registry(SettingsFilePath(), kKeyPath);
        ASSERT_TRUE(registry.OpenKey(true));
        registry.WriteInteger(QStringLiteral("WindowTop"), top);
        registry.WriteInteger(QStringLiteral("WindowLeft"), left);
        registry.CloseKey();
    }
    // Gives 0,0 when the key cannot be opened, which differs from the positions the test compares
    // with.
    static std::pair<int, int> StoredPosition()
    {
        TRegistry registry(SettingsFilePath(), kKeyPath);
        if (!registry.OpenKey(false))
            return {};
        return {registry.ReadInteger(QStringLiteral("WindowLeft")), registry.ReadInteger(QStringLiteral("WindowTop"))};
    }
};

TEST_F(StoredPositionTest, APositionOffTheScreenOpensTheWindowWhollyOnIt)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // With an available area of 1280 x 1024 these are 200,723 (off the bottom), a place far to the
    // left and below, and 1179,-40 (off the right and the top).
    const std::pair<int, int> positions[] = {{200, area.bottom() - 300}, {-3000, 5000}, {area.right() - 100, -40}};
    for (const auto& [left, top] : positions) {
        SCOPED_TRACE(QStringLiteral("%1,%2").arg(left).arg(top).toStdString());
        // The window closed in the round before stored its own position. The new one must be
        // written before OpenWindow, as the window takes its place when it opens.
        ForgetSettings();
        StorePosition(left, top);
        TPixelpressMainForm& window = OpenWindow();
        EXPECT_TRUE(area.contains(window.frameGeometry())) << "the window lies off the screen";
        // The stored value stays until the window closes ...
        EXPECT_EQ(StoredPosition(), std::make_pair(left, top));
        // Copied now, because CloseWindow releases the window and the reference is dead after it.
        const QPoint shown = window.frameGeometry().topLeft();
        CloseWindow();
        // ... which stores where it was.
        EXPECT_EQ(StoredPosition(), std::make_pair(shown.x(), shown.y()));
    }
    // A position on the screen is taken as it is.
    ForgetSettings();
    StorePosition(150, 120);
    EXPECT_EQ(OpenWindow().frameGeometry().topLeft(), QPoint(150, 120));
}

}  // namespace
