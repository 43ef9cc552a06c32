#pragma once

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QString>

// Puts one tile the engine drew, a PNG, into target at tile's place. The
// engine's own kind of PNG (8-bit RGB, not interlaced) is inflated row by
// row and each row converted straight into a 16-bit target row (or copied
// into an 8-bit-a-channel RGB888 one), so a tile is never held decoded as a
// whole; any other PNG or target goes through Qt's reader.
// Returns an empty text on success, otherwise why the tile was not placed.
// A PNG whose size differs from tile's is refused.
QString PlaceTile(const QByteArray& png, QImage& target, const QRect& tile);
