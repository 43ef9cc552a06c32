#include "browser/page/scrolled_tiles.h"

#include <algorithm>
#include <cmath>

std::vector<PlannedTile> BandsOfTiles(int width, int height, int tileWidth, int tileHeight)
{
    std::vector<PlannedTile> tiles;
    if (width <= 0 || height <= 0 || tileWidth <= 0 || tileHeight <= 0)
        return tiles;
    for (int y = 0; y < height; y += tileHeight)
        for (int x = 0; x < width; x += tileWidth)
            tiles.push_back({QRect(x, y, std::min(tileWidth, width - x), std::min(tileHeight, height - y)), false});
    return tiles;
}

bool CanScrollThrough(QRect area, double scale, QSize viewport, int pageHeight)
{
    const double rows = viewport.height() * scale;
    return area.left() >= 0 && area.right() < viewport.width() && area.top() >= 0 && area.height() > viewport.height()
           && area.top() + area.height() <= pageHeight && rows >= 1 && std::abs(rows - std::round(rows)) < 1e-6;
}

std::vector<PlannedTile> ScrolledBelow(const std::vector<PlannedTile>& tiles, int firstRow, int viewportRows,
                                       int height)
{
    std::vector<PlannedTile> planned;
    int scrolledFrom = height;
    for (const PlannedTile& tile : tiles) {
        if (tile.rect.y() >= firstRow) {
            scrolledFrom = std::min(scrolledFrom, tile.rect.y());
            continue;
        }
        planned.push_back(tile);
    }
    if (viewportRows <= 0)
        return tiles;
    const int width = tiles.empty() ? 0 : tiles.front().rect.width();
    for (int y = scrolledFrom; y < height; y += viewportRows)
        planned.push_back({QRect(0, y, width, std::min(viewportRows, height - y)), true});
    return planned;
}

const char* const kFixedElementsScript = R"JS(
(() => {
  let lowest = 0, bottomSticky = false;
  const visit = parent => {
    for (const element of parent.children) {
      const style = getComputedStyle(element);
      if (style.position === 'fixed' || style.position === 'sticky') {
        lowest = Math.max(lowest, element.getBoundingClientRect().bottom + window.scrollY);
        if (style.position === 'sticky' && style.bottom !== 'auto') bottomSticky = true;
      }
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
// a symbol no page script names, until the page is given back.
const char* const kHideFixedElementsScript = R"JS(
(() => {
  const hidden = [];
  const visit = parent => {
    for (const element of parent.children) {
      const position = getComputedStyle(element).position;
      if (position === 'fixed' || position === 'sticky') hidden.push([element, element.getAttribute('style')]);
      if (element.shadowRoot) visit(element.shadowRoot);
      visit(element);
    }
  };
  visit(document);
  for (const [element] of hidden) element.style.setProperty('visibility', 'hidden', 'important');
  window[Symbol.for('pixelpress hidden elements')] = hidden;
})()
)JS";

const char* const kRestoreFixedElementsScript = R"JS(
(() => {
  const key = Symbol.for('pixelpress hidden elements');
  for (const [element, style] of window[key] || []) {
    if (style === null) element.removeAttribute('style');
    else element.setAttribute('style', style);
  }
  delete window[key];
  window.scrollTo(0, 0);
})()
)JS";

const char* const kScrollScript = "window.scrollTo(0, %1), window.scrollY";
