#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <QString>

#include <gtest/gtest.h>

#include <optional>

// Comparisons of pictures the tests made or read back.

// Whether the pixel is within tolerance of the colour in every channel.
bool Near(QRgb pixel, QRgb colour, int tolerance);

// Near enough for a colour that went through the page bitmap's 5-6-5 format:
// red and blue may differ by 8, green by 4.
bool Near(QColor seen, QColor colour);

// The smallest rectangle holding every pixel farther than tolerance from the
// background in some channel; empty when there is none.
QRect InkBounds(const QImage& picture, QRgb background, int tolerance = 0);

// The first pixel where two RGB888 pictures differ by more than tolerance in
// any channel, as "(x, y): (r, g, b) != (r, g, b)"; nothing when they agree.
std::optional<QString> FirstDifference(const QImage& actual, const QImage& expected, int tolerance = 0);

// Expects a decoded picture to be the expected one, naming the first pixel
// that differs; a picture the decoder refused ends the test.
#define EXPECT_SAME_PIXELS(actual, expected, tolerance)                                                                \
    do {                                                                                                               \
        const QImage a_ = (actual);                                                                                    \
        ASSERT_FALSE(a_.isNull()) << "the decoder refused the file";                                                   \
        const auto d_ = FirstDifference(a_.convertToFormat(QImage::Format_RGB888), (expected), (tolerance));           \
        EXPECT_FALSE(d_) << d_.value_or(QString()).toStdString();                                                      \
    } while (0)
