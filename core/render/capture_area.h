#pragma once

#include <QRect>
#include <QRectF>
#include <QSize>

// The area of the page an element capture takes: the element's border box
// (page coordinates, CSS pixels) widened to whole pixels, with padding CSS
// pixels of the page around it as far as the page (page) reaches.
QRect ElementCaptureArea(const QRectF& element, int padding, QSize page);

// A length in CSS pixels as device pixels at scale, to the nearest whole one.
int DevicePixels(int cssPixels, double scale);
