/*
 * Derives thumbnail sides from the page's size and sends each computed side through one rounding
 * function, which also keeps extreme values within the 64-bit range.
 */
#include "output/thumb_size.h"

#include <cmath>

namespace {

// A power of two is exact as a double, and this one fits in qint64, so the conversions below stay
// defined.
constexpr double kLargest = 4611686018427387904.0;  // 2^62

// H * w / W: the product of two 32-bit numbers always fits in 64 bits.
qint64 Proportional(int side, int wanted, int reference)
{
    if (reference == 0)
        return 0;
    const qint64 product = qint64(side) * qint64(wanted);
    return RoundHalfToEven(double(product) / double(reference));
}

}  // namespace

qint64 RoundHalfToEven(double value)
{
    // NaN fails both range comparisons below and would otherwise reach the integer conversion,
    // which is undefined for it.
    if (std::isnan(value))
        return 0;
    if (value >= kLargest)
        return qint64(kLargest);
    if (value <= -kLargest)
        return -qint64(kLargest);
    const double below = std::floor(value);
    const double fraction = value - below;
    qint64 result = qint64(below);
    // For -2.5, below is -3 and the fraction 0.5; -3 % 2 is -1, so the test is for non-zero, and
    // the result is -2.
    if (fraction > 0.5 || (fraction == 0.5 && (result % 2) != 0))
        ++result;
    return result;
}

ThumbSize ComputeThumbSize(int fillWidth, int thumbWidth, int thumbHeight, double thumbPercent, int pageWidth,
                           int pageHeight)
{
    switch (fillWidth) {
    case 0:
        return {thumbWidth, Proportional(pageHeight, thumbWidth, pageWidth)};
    case 1:
        return {Proportional(pageWidth, thumbHeight, pageHeight), thumbHeight};
    default:
        return {RoundHalfToEven(double(pageWidth) * thumbPercent / 100.0),
                RoundHalfToEven(double(pageHeight) * thumbPercent / 100.0)};
    }
}
