/*
 * Plans how a picture is cut into tiles and holds the scripts that ready a page for being scrolled
 * through. BandsOfTiles lays the plain grid, CanScrollThrough decides whether viewport-high steps
 * fit the area, and ScrolledBelow swaps the lower bands for such steps. The scripts go in order:
 * the first only measures, the hiding one keeps the old styles on the window, the scroll one runs
 * per scrolled tile, and the restoring one needs what the hiding one kept.
 */
#include "browser/page/scrolled_tiles.h"

#include <algorithm>
#include <cmath>

// The last column and row are cut to what is left: 1000 x 2500 in tiles of 1000 x 1024 gives
// heights 1024, 1024 and 452, none marked scrolled.
std::vector<PlannedTile> BandsOfTiles(int width, int height, int tileWidth, int tileHeight)
{
    std::vector<PlannedTile> tiles;
    // A tile side of zero would keep the loops below from ever advancing.
    if (width <= 0 || height <= 0 || tileWidth <= 0 || tileHeight <= 0)
        return tiles;
    for (int y = 0; y < height; y += tileHeight)
        for (int x = 0; x < width; x += tileWidth)
            tiles.push_back({QRect(x, y, std::min(tileWidth, width - x), std::min(tileHeight, height - y)), false});
    return tiles;
}

// QRect's right() is the last column inside, so an area exactly as wide as the viewport passes.
// The bottom is taken as top plus height for the same reason.
bool CanScrollThrough(QRect area, double scale, QSize viewport, int pageHeight)
{
    // Scrolled tiles are stacked by whole rows, so a fractional viewport height would drift from
    // the page: 801 at scale 1.5 is 1201.5 and refused, 800 gives 1200. The tolerance lets through
    // products such as 800 * 1.1, which floating point may not give exactly.
    const double rows = viewport.height() * scale;
    return area.left() >= 0 && area.right() < viewport.width() && area.top() >= 0 && area.height() > viewport.height()
           && area.top() + area.height() <= pageHeight && rows >= 1 && std::abs(rows - std::round(rows)) < 1e-6;
}

// A band that starts above firstRow is kept whole, even if it reaches past it. With bands at 0,
// 1000 and 2000, height 2500, firstRow 500 and viewportRows 600, the band at 0 stays and scrolled
// tiles follow at 1000, 1600 and 2200, the last 300 high.
std::vector<PlannedTile> ScrolledBelow(const std::vector<PlannedTile>& tiles, int firstRow, int viewportRows,
                                       int height)
{
    std::vector<PlannedTile> planned;
    // Stays at height when no band starts at or below firstRow, so that no scrolled tile is added.
    int scrolledFrom = height;
    for (const PlannedTile& tile : tiles) {
        if (tile.rect.y() >= firstRow) {
            scrolledFrom = std::min(scrolledFrom, tile.rect.y());
            continue;
        }
        planned.push_back(tile);
    }
    // A step of zero or less would never reach height; the plan is given back unchanged.
    if (viewportRows <= 0)
        return tiles;
    // Every scrolled tile takes the first tile's width, which covers the picture only if the tiles
    // form a single column.
    const int width = tiles.empty() ? 0 : tiles.front().rect.width();
    for (int y = scrolledFrom; y < height; y += viewportRows)
        planned.push_back({QRect(0, y, width, std::min(viewportRows, height - y)), true});
    return planned;
}

// It changes nothing in the page, so a draw that then decides against scrolling has nothing to
// undo. lowest stays 0 without fixed elements. Shadow roots are visited apart, as children does
// not list what is in them.
const char* const kFixedElementsScript = R"JS(
(() => {
  let lowest = 0, bottomSticky = false;
  const visit = parent => {
    for (const element of parent.children) {
      const style = getComputedStyle(element);
      if (style.position === 'fixed')
        lowest = Math.max(lowest, element.getBoundingClientRect().bottom + window.scrollY);
      else if (style.position === 'sticky' && style.bottom !== 'auto') bottomSticky = true;
      if (style.backgroundAttachment.includes('fixed')) bottomSticky = true;
      if (element.shadowRoot) visit(element.shadowRoot);
      visit(element);
    }
  };
  visit(document);
  return {lowest: Math.ceil(lowest), bottomSticky, atTop: window.scrollX === 0 && window.scrollY === 0,
          page: Math.max(document.documentElement.scrollHeight, document.body ? document.body.scrollHeight : 0)};
})()
)JS";

// The elements and their own style attributes are kept on the window under
// a symbol no page script names, before any is changed, until the page is
// given back. A sticky element at rest stands where it stands with the page
// at its top (offset by its inset if that pushes it, measured), relative
// instead of sticky, in a stacking context of its own as a sticky one is.
// Offsets are measured with every sticky element at rest at once: one
// inside another moves with it, and gets only what is left of its own.
const char* const kHideFixedElementsScript = R"JS(
(() => {
  const fixed = [], sticky = [];
  const visit = parent => {
    for (const element of parent.children) {
      const style = getComputedStyle(element);
      if (style.position === 'fixed') fixed.push(element);
      else if (style.position === 'sticky') sticky.push({element, zIndex: style.zIndex});
      if (element.shadowRoot) visit(element.shadowRoot);
      visit(element);
    }
  };
  visit(document);
  window[Symbol.for('pixelpress hidden elements')] =
      [...fixed, ...sticky.map(s => s.element)].map(element => [element, element.getAttribute('style')]);
  // No transition of the page's shows them on their way meanwhile.
  for (const element of fixed) {
    element.style.setProperty('transition', 'none', 'important');
    element.style.setProperty('visibility', 'hidden', 'important');
  }
  window.scrollTo(0, 0);
  for (const s of sticky) s.stuck = s.element.getBoundingClientRect();
  for (const {element, zIndex} of sticky) {
    const style = element.style;
    style.setProperty('transition', 'none', 'important');
    style.setProperty('position', 'relative', 'important');
    for (const side of ['top', 'left']) style.setProperty(side, '0px', 'important');
    for (const side of ['bottom', 'right']) style.setProperty(side, 'auto', 'important');
    if (zIndex === 'auto') style.setProperty('z-index', '0', 'important');
  }
  // Each shift is kept on its element under a symbol of this run: the
  // page's own scripts may have named something else Map.
  const shift = Symbol();
  for (const s of sticky) {
    const rest = s.element.getBoundingClientRect();
    s.element[shift] = [s.stuck.left - rest.left, s.stuck.top - rest.top];
  }
  const outer = element => {
    for (let up = element.parentElement || element.getRootNode().host; up;
         up = up.parentElement || up.getRootNode().host)
      if (up[shift]) return up[shift];
    return [0, 0];
  };
  const offsets = sticky.map(({element}) => {
    const [x, y] = element[shift], [outerX, outerY] = outer(element);
    return [x - outerX, y - outerY];
  });
  for (const {element} of sticky) delete element[shift];
  sticky.forEach(({element}, i) => {
    const [x, y] = offsets[i];
    if (Math.abs(x) > 0.001) element.style.setProperty('left', x + 'px', 'important');
    if (Math.abs(y) > 0.001) element.style.setProperty('top', y + 'px', 'important');
  });
})()
)JS";

// With nothing kept, the loop has no entries and only the scroll to the top is done, so running it
// twice does no harm. A kept null means the element had no style attribute at all, as opposed to
// an empty one.
const char* const kRestoreFixedElementsScript = R"JS(
(() => {
  const key = Symbol.for('pixelpress hidden elements');
  for (const [element, style] of window[key] || []) {
    // Set first: an attribute changed through the element's style object
    // is written back later, and would come back empty after a removal.
    element.setAttribute('style', style || '');
    if (style === null) element.removeAttribute('style');
  }
  delete window[key];
  window.scrollTo(0, 0);
})()
)JS";

// The comma makes the script's value the offset really reached, as the browser stops at the page's
// end: on a page 5000 high with a viewport of 800, asking for 4500 gives 4200. The caller compares
// it with the tile's place to tell whether the viewport shows the tile.
const char* const kScrollScript = "window.scrollTo(0, %1), window.scrollY";
