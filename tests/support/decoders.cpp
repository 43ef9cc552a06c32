/*
 * Turns image files into QImages by running outside programs and parsing the raw picture they
 * print. The decoders all end in ParsePnm, and DecodeIndependently chooses among them by
 * extension, with a temporary SVG on the way for EMF. A program that fails and output that does
 * not parse both give a null image, so callers need one check.
 */
#include "support/decoders.h"

#include <QFile>

#include <cctype>
#include <cstring>

#include "support/program_runner.h"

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
    // Exactly one byte is skipped, since the first sample may itself have the value of a space. In
    // "P6\n2 1\n255\n" the fields end at offset 10 and the samples start at 11.
    ++at;
    if (fields.size() != 4 || fields[3] != "255")
        return {};
    const bool gray = fields[0] == "P5";
    if (!gray && fields[0] != "P6")
        return {};
    const int width = fields[1].toInt(), height = fields[2].toInt();
    const int channels = gray ? 1 : 3;
    // The size must match exactly, so cut-off and surplus data are both refused: 2x1 in RGB needs
    // 6 bytes. Widening to qsizetype first keeps the product from overflowing int.
    if (bytes.size() - at != qsizetype{width} * height * channels)
        return {};
    QImage image(width, height, gray ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
    // Copied row by row because QImage pads each row to a multiple of 4 bytes: 6 bytes of samples
    // lie in a row of 8.
    for (int y = 0; y < height; ++y)
        std::memcpy(image.scanLine(y), bytes.constData() + at + qsizetype{y} * width * channels,
                    static_cast<std::size_t>(width * channels));
    return image;
}

QImage DecodeWithPillow(const QString& file, const QStringList& options)
{
    const ProgramResult r = RunProgram(QStringLiteral("/usr/bin/python3"),
                                       QStringList{QStringLiteral(PIX_SOURCE_DIR "/tests/support/pil_decode.py"), file}
                                           + options);
    return r.finished && r.exitCode == 0 ? ParsePnm(r.output) : QImage();
}

QImage DecodeAlphaWithPillow(const QString& file)
{
    return DecodeWithPillow(file, {QStringLiteral("--alpha")});
}

QImage DecodeWithImageMagick(const QString& file, const QStringList& options)
{
    const ProgramResult r =
        RunProgram(QStringLiteral("convert"),
                   options + QStringList{file, QStringLiteral("-depth"), QStringLiteral("8"), QStringLiteral("ppm:-")});
    return r.finished && r.exitCode == 0 ? ParsePnm(r.output) : QImage();
}

QImage DecodeIndependently(const QString& path)
{
    const QString suffix = path.section(u'.', -1).toLower();
    if (suffix == u"wmf") {
        // libwmf at 96 dots per inch: the placeable header's box in pixels.
        return DecodeWithImageMagick(path, {QStringLiteral("-density"), QStringLiteral("96")});
    }
    if (suffix == u"emf") {
        // The SVG is written beside the input, so that folder must be writable.
        const QString svg = path + QStringLiteral(".svg");
        const ProgramResult converted = RunProgram(QStringLiteral("emf2svg-conv"),
                                                   {QStringLiteral("-i"), path, QStringLiteral("-o"), svg});
        if (!converted.finished || converted.exitCode != 0)
            return {};
        const QImage picture = DecodeWithPillow(svg, {QStringLiteral("--svg-image")});
        QFile::remove(svg);
        return picture;
    }
    if (suffix == u"webp")
        return DecodeWithDwebp(path);
    return DecodeWithPillow(path);
}

QImage DecodeWithDwebp(const QString& file)
{
    const ProgramResult r = RunProgram(QStringLiteral("dwebp"), {QStringLiteral("-quiet"), QStringLiteral("-ppm"), file,
                                                                 QStringLiteral("-o"), QStringLiteral("-")});
    return r.finished && r.exitCode == 0 ? ParsePnm(r.output) : QImage();
}

QString Identify(const QString& path)
{
    const ProgramResult r = RunProgram(QStringLiteral("identify"),
                                       {QStringLiteral("-density"), QStringLiteral("96"), QStringLiteral("-format"),
                                        QStringLiteral("%m %wx%h\\n"), path});
    // identify prints a line for each frame; only the first is kept. No output gives an empty
    // string.
    return QString::fromLocal8Bit(r.output).section(u'\n', 0, 0).trimmed();
}
