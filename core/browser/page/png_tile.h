#pragma once

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

#include <functional>

// Puts one tile the engine drew, a PNG, into target at tile's place. The
// engine's own kind of PNG (8-bit RGB, not interlaced) is inflated row by
// row and each row converted straight into a 16-bit target row (or copied
// into an 8-bit-a-channel RGB888 one), so a tile is never held decoded as a
// whole; any other PNG or target goes through Qt's reader.
// Returns an empty text on success, otherwise why the tile was not placed.
// A PNG whose size differs from tile's is refused.
//
// rowsPlaced, when given, is told every few rows how many of the tile's top
// rows are in place already (never the last count: the tile's end tells it),
// so that a writer of the picture may go on with them while the rest is
// inflated. It must not change target.
QString PlaceTile(const QByteArray& png, QImage& target, const QRect& tile,
                  const std::function<void(int rows)>& rowsPlaced = {});

// Whether png is a PNG of size pixels (its header alone is read).
bool PngHasSize(const QByteArray& png, QSize size);
