#pragma once

#include <QByteArray>
#include <QImage>

#include <functional>

// Pictures the tests feed the core with.

// A 16-bit page whose pixel (x, y) has the colour colourAt(x, y).
QImage MakePage(int width, int height, const std::function<QRgb(int, int)>& colourAt);

// A red "F" on blue, 6 x 5, with one odd colour (132, 134, 8) at the lower
// right: no symmetry hides a flip, a channel swap or a padding fault, and the
// odd colour checks how 5- and 6-bit channels widen. Every colour is exact in
// 5-6-5.
QImage FPicture(QImage::Format format);

// Pseudo-random pixels (fixed seed): enough distinct strings to fill the GIF
// code table several times and to defeat compression.
QImage NoisePicture(int width, int height, QImage::Format format);

// A picture that compresses as pages do: bands of flat colour, a gradient,
// and runs of noise like lines of text (fixed seed).
QImage PageLikePicture(int width, int height, QImage::Format format);

// The picture as 8-bit RGB, 5- and 6-bit channels widened by repeating their
// top bits.
QImage ExpectedRgb(const QImage& picture);

// An 8-bit RGB picture cut to 5-6-5, each channel to its top bits, as the
// engine's tiles are placed in a 16-bit page.
QImage Cut565(const QImage& rgb);

// A 1 x 1 red PNG, as a page's image.
QByteArray RedPixelPng();
