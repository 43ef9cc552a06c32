/*
 * Makes test pictures, has outside programs decode files, and compares pixels. PilDecode and
 * MagickDecode both go through RunTool, and ParsePnm turns the standard output into an image.
 * ExpectedRgb gives the reference from the source picture, and FirstDifference reports where the
 * two part. A tool that fails and output that does not parse both end as a null QImage, so the
 * text in ToolResult::err is not passed on by the decoders.
 */
#include "support/writer_test_support.h"

#include <QFile>
#include <QProcess>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <random>

namespace writer_test {

QImage FPicture(QImage::Format format)
{
    static const char* const kRows[5] = {".FFFF.", ".F....", ".FFF..", ".F....", ".F...."};
    QImage picture(6, 5, format);
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 6; ++x)
            picture.setPixelColor(x, y, kRows[y][x] == 'F' ? QColor(255, 0, 0) : QColor(0, 0, 255));
    }
    // Has to follow the loop, which paints this pixel blue.
    picture.setPixelColor(5, 4, QColor(132, 134, 8));
    return picture;
}

QImage NoisePicture(int width, int height, QImage::Format format)
{
    // The generator is created anew in each call and its sequence is fixed by the C++ standard, so
    // equal sizes give equal pixels. They are drawn as RGB32 and converted last, so the format
    // asked for does not change the source colours.
    std::mt19937 random(20240601);
    QImage rgb32(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(rgb32.scanLine(y));
        for (int x = 0; x < width; ++x)
            row[x] = 0xFF000000u | (random() & 0xFFFFFFu);
    }
    return rgb32.convertToFormat(format);
}

QImage ExpectedRgb(const QImage& picture)
{
    QImage out(picture.size(), QImage::Format_RGB888);
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            int r, g, b;
            if (picture.format() == QImage::Format_RGB16) {
                const std::uint16_t p = reinterpret_cast<const std::uint16_t*>(picture.constScanLine(y))[x];
                // Unpacked by hand, so the result does not rest on how Qt widens 5-6-5. For (132,
                // 134, 8) the stored values are 16, 33 and 1; they widen to 128 | 4 = 132, 132 | 2
                // = 134 and 8 | 0 = 8.
                const int r5 = p >> 11, g6 = (p >> 5) & 63, b5 = p & 31;
                r = (r5 << 3) | (r5 >> 2);
                g = (g6 << 2) | (g6 >> 4);
                b = (b5 << 3) | (b5 >> 2);
            } else {
                const QRgb p = picture.pixel(x, y);
                r = qRed(p), g = qGreen(p), b = qBlue(p);
            }
            out.setPixel(x, y, qRgb(r, g, b));
        }
    }
    return out;
}

ToolResult RunTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    ToolResult result;
    // On this path and on the timeout below exitCode keeps its initial -1, so a caller that tests
    // for 0 sees a failure.
    if (!process.waitForStarted(10000)) {
        result.err = "cannot start " + program.toUtf8();
        return result;
    }
    if (!process.waitForFinished(60000)) {
        process.kill();
        // Waits for the killed process to end before the QProcess is destroyed.
        process.waitForFinished(5000);
        result.err = program.toUtf8() + " did not finish";
        return result;
    }
    // After a crash exitCode() is not meaningful, so -1 stands in for it.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

QImage ParsePnm(const QByteArray& bytes)
{
    // Header: magic, width, height, maximum, each after white space; then
    // one white-space byte and the samples.
    qsizetype at = 0;
    QList<QByteArray> fields;
    while (fields.size() < 4 && at < bytes.size()) {
        while (at < bytes.size() && std::isspace(static_cast<unsigned char>(bytes[at])))
            ++at;
        const qsizetype start = at;
        while (at < bytes.size() && !std::isspace(static_cast<unsigned char>(bytes[at])))
            ++at;
        fields.append(bytes.mid(start, at - start));
    }
    // Steps over exactly one byte: a sample may itself have the value of a white-space character,
    // so skipping more could eat pixels.
    ++at;
    if (fields.size() != 4 || fields[3] != "255")
        return {};
    const bool gray = fields[0] == "P5";
    if (!gray && fields[0] != "P6")
        return {};
    const int width = fields[1].toInt(), height = fields[2].toInt();
    const int channels = gray ? 1 : 3;
    // The length must match exactly; a 6 x 5 PPM needs 90 sample bytes, and both missing and
    // trailing bytes are refused.
    if (bytes.size() - at != qsizetype{width} * height * channels)
        return {};
    QImage image(width, height, gray ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
    // Copied row by row because QImage pads each scan line to a multiple of 4 bytes: 6 RGB pixels
    // take 18 bytes in the file but 20 in the image.
    for (int y = 0; y < height; ++y)
        std::memcpy(image.scanLine(y), bytes.constData() + at + qsizetype{y} * width * channels,
                static_cast<std::size_t>(width * channels));
    return image;
}

QImage PilDecode(const QString& file, const QStringList& options)
{
    const ToolResult r = RunTool(QStringLiteral("/usr/bin/python3"),
            QStringList{QStringLiteral(PIX_SOURCE_DIR "/tests/support/pil_decode.py"), file} + options);
    return r.exitCode == 0 ? ParsePnm(r.out) : QImage();
}

QImage MagickDecode(const QString& file, const QStringList& options)
{
    // The options come before the file name, so they are in force when it is read. The depth of 8
    // gives the maximum of 255 that ParsePnm insists on.
    const ToolResult r = RunTool(QStringLiteral("convert"), options + QStringList{file, QStringLiteral("-depth"),
            QStringLiteral("8"), QStringLiteral("ppm:-")});
    return r.exitCode == 0 ? ParsePnm(r.out) : QImage();
}

QByteArray ReadAll(const QString& file)
{
    QFile f(file);
    // A file that cannot be opened gives the same empty array as an empty file.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

std::uint16_t U16(const QByteArray& bytes, qsizetype at)
{
    // Read as unsigned, since a plain char of 0x80 or more could be negative and spread its sign
    // over the upper bits. The caller must make sure that two bytes exist at this offset.
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData()) + at;
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t U32(const QByteArray& bytes, qsizetype at)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData()) + at;
    // The top byte is widened to unsigned first, because shifting an int of 128 or more by 24
    // would reach the sign bit.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t{p[3]} << 24);
}

std::int32_t I32(const QByteArray& bytes, qsizetype at) { return static_cast<std::int32_t>(U32(bytes, at)); }

std::optional<QString> FirstDifference(const QImage& actual, const QImage& expected, int tolerance)
{
    // Checked first, so that every coordinate below is valid in both pictures.
    if (actual.size() != expected.size())
        return QStringLiteral("size %1x%2 != %3x%4")
                .arg(actual.width()).arg(actual.height()).arg(expected.width()).arg(expected.height());
    for (int y = 0; y < actual.height(); ++y) {
        for (int x = 0; x < actual.width(); ++x) {
            const QRgb a = actual.pixel(x, y), e = expected.pixel(x, y);
            // A difference equal to the tolerance still passes, and alpha is not compared.
            if (std::abs(qRed(a) - qRed(e)) > tolerance || std::abs(qGreen(a) - qGreen(e)) > tolerance
                    || std::abs(qBlue(a) - qBlue(e)) > tolerance)
                return QStringLiteral("(%1, %2): (%3, %4, %5) != (%6, %7, %8)")
                        .arg(x).arg(y).arg(qRed(a)).arg(qGreen(a)).arg(qBlue(a))
                        .arg(qRed(e)).arg(qGreen(e)).arg(qBlue(e));
        }
    }
    return std::nullopt;
}

} // namespace writer_test
