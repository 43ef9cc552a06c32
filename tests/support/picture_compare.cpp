/*
 * Compares pictures channel by channel, leaving alpha aside. The tolerance test for single pixels
 * also serves both scans: one collects the extent of what differs from a background, the other
 * stops at the first mismatch in row order.
 */
#include "support/picture_compare.h"

#include <algorithm>
#include <cstdlib>

bool Near(QRgb pixel, QRgb colour, int tolerance)
{
    return std::abs(qRed(pixel) - qRed(colour)) <= tolerance && std::abs(qGreen(pixel) - qGreen(colour)) <= tolerance
           && std::abs(qBlue(pixel) - qBlue(colour)) <= tolerance;
}

bool Near(QColor seen, QColor colour)
{
    return std::abs(seen.red() - colour.red()) <= 8 && std::abs(seen.green() - colour.green()) <= 4
           && std::abs(seen.blue() - colour.blue()) <= 8;
}

QRect InkBounds(const QImage& picture, QRgb background, int tolerance)
{
    // The bounds start inside out, so the first ink pixel sets all four; right stays -1 when there
    // is none.
    int left = picture.width(), right = -1, top = picture.height(), bottom = -1;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            if (Near(picture.pixel(x, y), background, tolerance))
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    // A QRect made from two corners includes both, so a single ink pixel at (3, 2) gives a
    // rectangle of 1 x 1.
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

std::optional<QString> FirstDifference(const QImage& actual, const QImage& expected, int tolerance)
{
    // Sizes come first, because the loop reads both pictures at the same coordinates.
    if (actual.size() != expected.size())
        return QStringLiteral("size %1x%2 != %3x%4")
            .arg(actual.width())
            .arg(actual.height())
            .arg(expected.width())
            .arg(expected.height());
    for (int y = 0; y < actual.height(); ++y) {
        for (int x = 0; x < actual.width(); ++x) {
            const QRgb a = actual.pixel(x, y), e = expected.pixel(x, y);
            if (!Near(a, e, tolerance))
                return QStringLiteral("(%1, %2): (%3, %4, %5) != (%6, %7, %8)")
                    .arg(x)
                    .arg(y)
                    .arg(qRed(a))
                    .arg(qGreen(a))
                    .arg(qBlue(a))
                    .arg(qRed(e))
                    .arg(qGreen(e))
                    .arg(qBlue(e));
        }
    }
    return std::nullopt;
}
