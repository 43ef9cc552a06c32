#pragma once

#include <QRect>
#include <QSize>

// A scrolled tile that is exactly the viewport the page shows: it may be
// drawn as the page's next frame (FramePump::Capture), which paints the
// viewport alone, instead of a capture, which waits for frames the page is
// given at the display's pace. tile is in the picture's device pixels, its
// area's left edge areaLeft and its top y CSS pixels of the page; scrolled
// is where the page went (CSS pixels).
bool TileIsViewport(const QRect& tile, int areaLeft, double y, double scrolled, QSize viewport, double scale);
