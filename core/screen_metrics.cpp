#include "screen_metrics.h"

#include <QGuiApplication>
#include <QScreen>

namespace {

constexpr int kVirtualWidth = 1920;
constexpr int kVirtualHeight = 1080;
constexpr int kVirtualDpi = 96;
constexpr double kMillimetresPerInch = 25.4;

ScreenMetrics VirtualScreen()
{
    ScreenMetrics m;
    m.pixels = QSize(kVirtualWidth, kVirtualHeight);
    m.millimetres = QSizeF(kVirtualWidth * kMillimetresPerInch / kVirtualDpi,
                           kVirtualHeight * kMillimetresPerInch / kVirtualDpi);
    m.logicalDpiX = m.logicalDpiY = kVirtualDpi;
    return m;
}

}  // namespace

bool HasGraphicalDisplay()
{
    const QString platform = QGuiApplication::platformName();
    return !platform.isEmpty() && platform != QLatin1String("offscreen")
        && platform != QLatin1String("minimal") && QGuiApplication::primaryScreen() != nullptr;
}

ScreenMetrics PrimaryScreenMetrics()
{
    if (!HasGraphicalDisplay())
        return VirtualScreen();
    const QScreen* screen = QGuiApplication::primaryScreen();
    ScreenMetrics m;
    m.pixels = screen->geometry().size() * screen->devicePixelRatio();
    m.millimetres = screen->physicalSize();
    m.logicalDpiX = qRound(screen->logicalDotsPerInchX());
    m.logicalDpiY = qRound(screen->logicalDotsPerInchY());
    if (m.pixels.isEmpty() || m.millimetres.isEmpty())
        return VirtualScreen();
    return m;
}
