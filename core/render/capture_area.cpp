/*
 * Turns fractional geometry into whole pixels: element boxes grow outward, while device lengths go
 * to the nearest pixel.
 */
#include "render/capture_area.h"

#include <algorithm>
#include <cmath>

QRect ElementCaptureArea(const QRectF& element, int padding, QSize page)
{
    const int left = int(std::floor(element.left()));
    const int top = int(std::floor(element.top()));
    const int right = int(std::ceil(element.right()));
    const int bottom = int(std::ceil(element.bottom()));
    // The padding stops at the page's edges; the element itself is never cut.
    const int padLeft = std::clamp(padding, 0, std::max(0, left));
    // The inner max keeps the upper bound at 0 or more for an element starting above the page;
    // std::clamp needs ordered bounds.
    const int padTop = std::clamp(padding, 0, std::max(0, top));
    const int padRight = std::clamp(padding, 0, std::max(0, page.width() - right));
    const int padBottom = std::clamp(padding, 0, std::max(0, page.height() - bottom));
    // QRect's corner points are inclusive, hence the -1: edges 10 and 20 without padding give a
    // width of 10.
    return QRect(QPoint(left - padLeft, top - padTop), QPoint(right + padRight - 1, bottom + padBottom - 1));
}

int DevicePixels(int cssPixels, double scale)
{
    return int(std::lround(double(cssPixels) * scale));
}
