/*
 * Asks Qt for the primary screen and falls back to a fixed size without a usable one.
 */
#include "screen_metrics.h"

#include <QGuiApplication>
#include <QScreen>

QSize PrimaryScreenSize()
{
    const QSize virtualScreen(1920, 1080);
    const QString platform = QGuiApplication::platformName();
    if (platform.isEmpty() || platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
        return virtualScreen;
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return virtualScreen;
    // Geometry is in device-independent pixels: 1280 x 720 at ratio 1.5 becomes 1920 x 1080.
    const QSize size = screen->geometry().size() * screen->devicePixelRatio();
    return size.isEmpty() ? virtualScreen : size;
}

int ScrollBarWidth() { return 0; }
int ScrollBarHeight() { return 0; }
int EdgeWidth() { return 0; }
int EdgeHeight() { return 0; }
