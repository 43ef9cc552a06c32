/*
 * Describes the primary screen from Qt's values, or from fixed ones when there is no display or
 * Qt's size or resolution is unusable. Both ways derive millimetres from pixels and dots per inch,
 * so the fields agree with each other. Nothing is cached: each call asks Qt again.
 */
#include "base/screen_metrics.h"

#include <QGuiApplication>
#include <QScreen>

#include "base/display.h"

namespace {

constexpr int kVirtualWidth = 1920;
constexpr int kVirtualHeight = 1080;
constexpr int kVirtualDpi = 96;
constexpr double kMillimetresPerInch = 25.4;

ScreenMetrics VirtualScreen()
{
    ScreenMetrics m;
    m.pixels = QSize(kVirtualWidth, kVirtualHeight);
    // 1920 * 25.4 / 96 gives 508 mm, and 1080 gives 285.75 mm.
    m.millimetres = QSizeF(kVirtualWidth * kMillimetresPerInch / kVirtualDpi,
                           kVirtualHeight * kMillimetresPerInch / kVirtualDpi);
    m.logicalDpiX = m.logicalDpiY = kVirtualDpi;
    return m;
}

}  // namespace

ScreenMetrics PrimaryScreenMetrics()
{
    if (!GraphicalDisplayReachable())
        return VirtualScreen();
    const QScreen* screen = QGuiApplication::primaryScreen();
    // The resolutions are divisors below, so zero or less must be turned away first.
    if (screen->size().isEmpty() || screen->logicalDotsPerInchX() <= 0 || screen->logicalDotsPerInchY() <= 0)
        return VirtualScreen();
    ScreenMetrics m;
    m.pixels = screen->size();
    // Only the stored resolution is rounded: 95.6 becomes 96, while the millimetres are still
    // worked out with 95.6.
    m.logicalDpiX = qRound(screen->logicalDotsPerInchX());
    m.logicalDpiY = qRound(screen->logicalDotsPerInchY());
    // Monitors often report no or a wrong physical size; the logical dots per
    // inch are what Windows derives its millimetres from as well.
    m.millimetres = QSizeF(m.pixels.width() * kMillimetresPerInch / screen->logicalDotsPerInchX(),
                           m.pixels.height() * kMillimetresPerInch / screen->logicalDotsPerInchY());
    m.bitsPerPixel = screen->depth();
    return m;
}

QSize PrimaryScreenSize()
{
    return PrimaryScreenMetrics().pixels;
}

int ScrollBarWidth()
{
    return 0;
}
int ScrollBarHeight()
{
    return 0;
}
int EdgeWidth()
{
    return 0;
}
int EdgeHeight()
{
    return 0;
}
