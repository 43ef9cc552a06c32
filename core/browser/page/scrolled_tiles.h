#pragma once

#include <QRect>
#include <QSize>

#include <vector>

// How a tall area is cut into the engine's captures. A capture beyond the
// viewport makes the engine lay out and paint the whole page again, however
// small the capture: on a long page every tile costs the whole page. So the
// tiles that hold the page's fixed elements (where they lie with the page
// at its top) are drawn beyond the viewport, as they always were; below
// them the page is scrolled a viewport at a time and each capture takes
// what the viewport shows, its cost that of the viewport. Fixed elements
// are hidden meanwhile: scrolled to, they would stand in every viewport
// instead of once where they lie. Sticky elements are put at rest, where a
// capture beyond the viewport draws them, and scroll with the page.

struct PlannedTile {
    QRect rect;  // in the picture's (device) pixels
    bool scrolled = false;
};

// The tiles of a picture of width x height device pixels, row band by row
// band, left to right, none wider than tileWidth nor higher than tileHeight.
std::vector<PlannedTile> BandsOfTiles(int width, int height, int tileWidth, int tileHeight);

// Whether area (CSS pixels, at scale device pixels each) can be drawn a
// viewport at a time: it lies within the viewport's width, is taller than
// the viewport, ends within the page (pageHeight, CSS pixels), and a
// viewport is a whole number of device pixels high.
bool CanScrollThrough(QRect area, double scale, QSize viewport, int pageHeight);

// tiles with every band that starts at or below row firstRow replaced by
// scrolled tiles of viewportRows rows each, down to height.
std::vector<PlannedTile> ScrolledBelow(const std::vector<PlannedTile>& tiles, int firstRow, int viewportRows,
                                       int height);

// Scripts run in the page for a scrolled draw. The first tells, as
// {lowest, bottomSticky, atTop, page}, the lowest bottom of a fixed element
// (page coordinates, CSS pixels, the page at its top), whether a sticky
// element sticks to the bottom or a background is fixed to the viewport
// (either then depends on the viewport the engine draws with: such a page
// is drawn as before), whether the page is scrolled to its top and the
// page's height. The second scrolls the page to its top, hides the fixed
// elements and puts the sticky ones at rest; the third gives every one of
// them its own style back and scrolls the page back to its top.
// kScrollScript takes the row to scroll to and gives the page's scroll
// offset after it.
extern const char* const kFixedElementsScript;
extern const char* const kHideFixedElementsScript;
extern const char* const kRestoreFixedElementsScript;
extern const char* const kScrollScript;
