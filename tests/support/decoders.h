#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

// Decoders independent of Qt's readers and of ours, which the tests read
// files back with. Each gives an 8-bit RGB picture (Format_RGB888; a gray PGM
// gives Format_Grayscale8), null when the decoder refuses the file.

// Parses a binary PPM (P6) or PGM (P5) of 8-bit samples.
QImage ParsePnm(const QByteArray& bytes);

// Debian's Python Imaging Library (tests/support/pil_decode.py).
QImage DecodeWithPillow(const QString& file, const QStringList& options = {});

// The alpha channel of a picture as Pillow reads it (Format_Grayscale8; 255
// throughout for a picture without alpha).
QImage DecodeAlphaWithPillow(const QString& file);

// ImageMagick's convert; the options come before the file.
QImage DecodeWithImageMagick(const QString& file, const QStringList& options = {});

// libwebp's dwebp.
QImage DecodeWithDwebp(const QString& file);

// Chosen by the file's extension: Pillow (PNG, JPEG, BMP, GIF), ImageMagick
// through libwmf at 96 dots per inch (WMF), emf2svg then Pillow (EMF), dwebp
// (WebP).
QImage DecodeIndependently(const QString& path);

// ImageMagick's identify: "FORMAT WIDTHxHEIGHT", e.g. "PNG 600x400".
// Metafiles are measured at 96 dots per inch, the screen's resolution.
QString Identify(const QString& path);
