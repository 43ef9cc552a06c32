#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

// Pictures, decoders and file helpers shared by the image writer's tests.
namespace writer_test {

// A red "F" on blue, 6 x 5, with one odd colour (132, 134, 8) at the lower
// right: no symmetry hides a flip, a channel swap or a padding fault, and the
// odd colour checks how 5- and 6-bit channels widen. Every colour is exact in
// 5-6-5.
QImage FPicture(QImage::Format format);

// Pseudo-random pixels (fixed seed): enough distinct strings to fill the GIF
// code table several times and to defeat compression.
QImage NoisePicture(int width, int height, QImage::Format format);

// The picture as 8-bit RGB, 5- and 6-bit channels widened by repeating their
// top bits.
QImage ExpectedRgb(const QImage& picture);

struct ToolResult {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};
// Runs a program (no shell) with a deadline of 60 s.
ToolResult RunTool(const QString& program, const QStringList& arguments);

// Parses a binary PPM (P6) or PGM (P5) of 8-bit samples; a PGM becomes
// Format_Grayscale8, a PPM Format_RGB888. A null image when malformed.
QImage ParsePnm(const QByteArray& bytes);

// Decodes with Debian's Python Imaging Library (tests/support/pil_decode.py).
QImage PilDecode(const QString& file, const QStringList& options = {});

// Decodes with ImageMagick's convert to RGB.
QImage MagickDecode(const QString& file, const QStringList& options = {});

QByteArray ReadAll(const QString& file);

// Little-endian reads.
std::uint16_t U16(const QByteArray& bytes, qsizetype at);
std::uint32_t U32(const QByteArray& bytes, qsizetype at);
std::int32_t I32(const QByteArray& bytes, qsizetype at);

// The first pixel where two RGB888 pictures differ by more than tolerance in
// any channel, as "(x, y): (r, g, b) != (r, g, b)"; nothing when they agree.
std::optional<QString> FirstDifference(const QImage& actual, const QImage& expected, int tolerance = 0);

} // namespace writer_test
