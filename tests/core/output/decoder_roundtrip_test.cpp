// Every format written by the image writer, read back by independent
// decoders installed on this machine.
#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "encoders/gif_encoder.h"
#include "output/image_writer.h"
#include "support/decoders.h"
#include "support/files.h"
#include "support/picture_compare.h"
#include "support/pictures.h"
#include "support/program_runner.h"

namespace {

// The page (5-6-5, or 8 bits a channel on request) and the thumbnail.
const QImage::Format kFormats[] = {QImage::Format_RGB16, QImage::Format_RGB888, QImage::Format_RGB32};

// Any format but the first two is called RGB32, which is enough for kFormats; a further format
// there needs a case here.
const char* FormatName(QImage::Format f)
{
    return f == QImage::Format_RGB16 ? "RGB16" : f == QImage::Format_RGB888 ? "RGB888" : "RGB32";
}

// The GIF reduction of an 8-bit RGB picture: each channel to 51 x level.
QImage ReducedToGifPalette(const QImage& rgb)
{
    QImage out = rgb;
    for (int y = 0; y < out.height(); ++y) {
        for (int x = 0; x < out.width(); ++x) {
            const QRgb p = out.pixel(x, y);
            // The integer division picks one of six levels from 0 to 255, moving up 3 below each
            // multiple of 51: 47 gives 0, 48 gives 51, 98 still 51, 99 gives 102, and 252 to 255
            // give 255.
            const auto level = [](int v) { return 51 * ((v + 3) / 51); };
            out.setPixel(x, y, qRgb(level(qRed(p)), level(qGreen(p)), level(qBlue(p))));
        }
    }
    return out;
}

// Keeps the 5-6-5 bits: decoders widen 16-bit bitmaps each their own way
// (shifting, scaling), and every sane one keeps those bits.
QImage To565(const QImage& rgb)
{
    QImage out = rgb.convertToFormat(QImage::Format_RGB888);
    for (int y = 0; y < out.height(); ++y) {
        for (int x = 0; x < out.width(); ++x) {
            const QRgb p = out.pixel(x, y);
            // The masks keep the top five, six and five bits. A red level of 19 out of 31 is
            // widened to 152 by shifting and to 156 by scaling; both become 152 here.
            out.setPixel(x, y, qRgb(qRed(p) & 0xF8, qGreen(p) & 0xFC, qBlue(p) & 0xF8));
        }
    }
    return out;
}

// The inner 8 x 8 pixels of every 16 x 16 cell, where neither the block
// edges nor the decoder's smoothing of subsampled colour reach.
QImage CellCentres(const QImage& picture)
{
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
    // Each 16 x 16 cell yields 8 x 8 pixels, so the result has half the size each way. Output x of
    // 0 to 7 reads source columns 4 to 11, and 8 reads column 20. With sides that are multiples of
    // 16 the reads stay inside: for a width of 96 the last one is column 91.
    QImage out(rgb.width() / 2, rgb.height() / 2, QImage::Format_RGB888);
    for (int y = 0; y < out.height(); ++y) {
        for (int x = 0; x < out.width(); ++x)
            out.setPixel(x, y, rgb.pixel(x / 8 * 16 + 4 + x % 8, y / 8 * 16 + 4 + y % 8));
    }
    return out;
}

// Googletest builds a new fixture for each test, so each has a folder of its own. Within a test
// the rounds write to the same names, one over the other, so a file must be decoded before the
// next Write.
class ImageWriterDecoders : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so no test writes to a folder
    // that was not created.
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

    // The ending of the name is all that tells the writer which format is wanted. A failed write
    // is recorded, yet the path is returned all the same and the caller goes on to its decoders.
    QString Write(const QImage& picture, const QString& name)
    {
        const QString path = dir_.filePath(name);
        EXPECT_TRUE(WriteImageFile(picture, path, PictureRole::FullImage));
        return path;
    }

    QTemporaryDir dir_;
};

TEST_F(ImageWriterDecoders, BitmapReadsBackExactly)
{
    for (const QImage::Format format : kFormats) {
        SCOPED_TRACE(FormatName(format));
        // A width of 37 makes rows of 111 bytes at 24 bits and 74 at 16. Neither is a multiple of
        // 4, so the padding at the end of bitmap rows is put to the test.
        for (const QImage& picture : {FPicture(format), NoisePicture(37, 23, format)}) {
            const QString path = Write(picture, QStringLiteral("p.bmp"));
            const bool is16 = format == QImage::Format_RGB16;
            // Only the 16-bit page is compared by its 5-6-5 bits, with the same reduction on both
            // sides; the other formats must match in all 8 bits.
            const auto bits = [is16](const QImage& rgb) { return is16 ? To565(rgb) : rgb; };
            const QImage expected = ExpectedRgb(picture);
            EXPECT_SAME_PIXELS(bits(DecodeWithPillow(path)), bits(expected), 0);
            EXPECT_SAME_PIXELS(bits(DecodeWithImageMagick(path)), bits(expected), 0);
        }
    }
}

TEST_F(ImageWriterDecoders, PngReadsBackExactlyAndPassesPngcheck)
{
    for (const QImage::Format format : kFormats) {
        SCOPED_TRACE(FormatName(format));
        // The noise picture needs several IDAT chunks.
        for (const QImage& picture : {FPicture(format), NoisePicture(301, 203, format)}) {
            const QString path = Write(picture, QStringLiteral("p.png"));
            const QImage expected = ExpectedRgb(picture);
            EXPECT_SAME_PIXELS(DecodeWithPillow(path), expected, 0);
            EXPECT_SAME_PIXELS(DecodeWithImageMagick(path), expected, 0);

            // With -v pngcheck lists each chunk by name and offset, which is what the pattern
            // below picks the types from.
            const ProgramResult check = RunProgram(QStringLiteral("pngcheck"), {QStringLiteral("-v"), path});
            EXPECT_EQ(check.exitCode, 0) << check.output.toStdString();
            // Only IHDR, IDAT and IEND, in that order.
            const QRegularExpression chunk(QStringLiteral("chunk (\\w{4}) at offset"));
            QStringList types;
            for (auto it = chunk.globalMatch(QString::fromUtf8(check.output)); it.hasNext();)
                types.append(it.next().captured(1));
            // Keeps the first of each type, so any number of IDAT chunks counts as one: IHDR,
            // IDAT, IDAT, IEND becomes the three names expected. A chunk of any other type would
            // stay in the list and fail the comparison.
            types.removeDuplicates();
            EXPECT_EQ(types, (QStringList{"IHDR", "IDAT", "IEND"})) << check.output.toStdString();
            // Expected for the 5-6-5 page as well, which therefore has to be widened to 8 bits a
            // channel when it is written.
            EXPECT_TRUE(check.output.contains("24-bit RGB, non-interlaced")) << check.output.toStdString();
        }
    }
}

// A picture of several bands, compressed on several threads.
TEST_F(ImageWriterDecoders, PngOfManyBandsReadsBackExactly)
{
    // Both page formats take this path; RGB32, the thumbnail's format, is left out.
    for (const QImage::Format format : {QImage::Format_RGB16, QImage::Format_RGB888}) {
        SCOPED_TRACE(FormatName(format));
        const QImage picture = PageLikePicture(1100, 2500, format);
        const QString path = Write(picture, QStringLiteral("p.png"));
        const QImage expected = ExpectedRgb(picture);
        EXPECT_SAME_PIXELS(DecodeWithPillow(path), expected, 0);
        EXPECT_SAME_PIXELS(DecodeWithImageMagick(path), expected, 0);
        // Only the exit code matters here, so the chunks need not be listed; pngcheck still
        // verifies the checksum of each one.
        const ProgramResult check = RunProgram(QStringLiteral("pngcheck"), {path});
        EXPECT_EQ(check.exitCode, 0) << check.output.toStdString();
    }
}

TEST_F(ImageWriterDecoders, GifReadsBackAsThePaletteReduction)
{
    for (const QImage::Format format : kFormats) {
        SCOPED_TRACE(FormatName(format));
        // 200 x 150 noise fills the 4096-entry code table many times over.
        for (const QImage& picture : {FPicture(format), NoisePicture(200, 150, format)}) {
            const QString path = Write(picture, QStringLiteral("p.gif"));
            // A 5-6-5 page is first widened to 8 bits and only then reduced, so its GIF levels
            // follow from the widened values.
            const QImage expected = ReducedToGifPalette(ExpectedRgb(picture));
            EXPECT_SAME_PIXELS(DecodeWithPillow(path), expected, 0);
            EXPECT_SAME_PIXELS(DecodeWithImageMagick(path), expected, 0);

            // Matching colours do not show which palette entry a pixel uses, so the stored indices
            // are read too and compared with what GifPaletteIndex gives for the original colour.
            const QImage indices = DecodeWithPillow(path, {QStringLiteral("--indices")});
            // The loop below reads raw bytes from the scan lines without a bounds check, so a
            // picture of another size must stop the test here.
            ASSERT_EQ(indices.size(), picture.size());
            const QImage rgb = ExpectedRgb(picture);
            // Both loops end at the first wrong index, so a bad picture gives one message with its
            // position and not up to 30000 of them.
            bool same = true;
            for (int y = 0; y < rgb.height() && same; ++y) {
                for (int x = 0; x < rgb.width() && same; ++x) {
                    const QRgb p = rgb.pixel(x, y);
                    same = indices.constScanLine(y)[x]
                           == GifPaletteIndex(static_cast<std::uint8_t>(qRed(p)), static_cast<std::uint8_t>(qGreen(p)),
                                              static_cast<std::uint8_t>(qBlue(p)));
                    EXPECT_TRUE(same) << "index at " << x << ", " << y;
                }
            }
        }
    }
}

TEST_F(ImageWriterDecoders, JpegDecodesCloseToThePicture)
{
    for (const QImage::Format format : kFormats) {
        SCOPED_TRACE(FormatName(format));
        // Every cell of the F fills one 16 x 16 block, so 4:2:0 sampling
        // keeps its colours.
        const QImage picture = FPicture(format).scaled(96, 80, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        // Fast scaling repeats whole pixels, so the 6 x 5 picture grows 16 times each way without
        // mixed colours. The check makes sure that scaling has not changed the format, or the
        // round would test a different one.
        ASSERT_EQ(picture.format(), format);
        const QString path = Write(picture, QStringLiteral("p.jpg"));
        const ProgramResult djpeg = RunProgram(QStringLiteral("djpeg"), {QStringLiteral("-ppm"), path});
        ASSERT_EQ(djpeg.exitCode, 0) << djpeg.errors.toStdString();
        const QImage expected = CellCentres(ExpectedRgb(picture));
        // JPEG is lossy, so even the cell centres may differ a little, and a tolerance of 4 takes
        // the place of the exact match used for the other formats.
        EXPECT_SAME_PIXELS(CellCentres(ParsePnm(djpeg.output)), expected, 4);
        EXPECT_SAME_PIXELS(CellCentres(DecodeWithPillow(path)), expected, 4);
    }
}

// libjpeg's own encoder with the settings we promise must give the very same
// bytes: quality 90, float DCT, defaults otherwise.
TEST_F(ImageWriterDecoders, JpegIsWhatCjpegWritesAtQuality90WithTheFloatDct)
{
    for (const QImage::Format format : kFormats) {
        SCOPED_TRACE(FormatName(format));
        for (const QImage& picture : {FPicture(format), NoisePicture(37, 23, format)}) {
            const QString path = Write(picture, QStringLiteral("p.jpg"));
            const QImage rgb = ExpectedRgb(picture);
            // The same pixels go to cjpeg as a binary PPM: a text header, then three bytes a
            // pixel. For the noise picture the header says 37 23 and 255, and 23 rows of 111 bytes
            // follow.
            QFile ppm(dir_.filePath("p.ppm"));
            ASSERT_TRUE(ppm.open(QIODevice::WriteOnly));
            ppm.write(QStringLiteral("P6\n%1 %2\n255\n").arg(rgb.width()).arg(rgb.height()).toLatin1());
            // Rows are written one at a time because QImage pads scan lines to a multiple of 4
            // bytes: at a width of 37 each takes 112 bytes, of which only 111 are pixels.
            for (int y = 0; y < rgb.height(); ++y)
                ppm.write(reinterpret_cast<const char*>(rgb.constScanLine(y)), rgb.width() * 3);
            // Closing flushes the file, which cjpeg opens by name; without it the end of the
            // picture could be missing.
            ppm.close();
            const ProgramResult cjpeg = RunProgram(QStringLiteral("cjpeg"),
                                                   {QStringLiteral("-quality"), QStringLiteral("90"),
                                                    QStringLiteral("-dct"), QStringLiteral("float"), ppm.fileName()});
            ASSERT_EQ(cjpeg.exitCode, 0) << cjpeg.errors.toStdString();
            // Comparing inside EXPECT_TRUE keeps a mismatch from printing both files into the log.
            EXPECT_TRUE(ReadAll(path) == cjpeg.output);
        }
    }
}

TEST_F(ImageWriterDecoders, WindowsMetafileRendersAtFullSizeWithLibwmf)
{
    for (const QImage::Format format : kFormats) {
        SCOPED_TRACE(FormatName(format));
        // Only the F picture is used, as the SVG text expected below spells out its size of 6 x 5.
        const QImage picture = FPicture(format);
        const QString path = Write(picture, QStringLiteral("p.wmf"));
        // ImageMagick renders through libwmf; at 96 dots per inch the
        // placeable header's box is the picture's size in pixels.
        EXPECT_SAME_PIXELS(DecodeWithImageMagick(path, {QStringLiteral("-density"), QStringLiteral("96")}),
                           ExpectedRgb(picture), 0);

        // wmf2svg places the bitmap it finds and saves it beside the SVG.
        const QString svgPath = dir_.filePath("p.svg");
        const ProgramResult svg = RunProgram(QStringLiteral("wmf2svg"), {QStringLiteral("-o"), svgPath, path});
        ASSERT_EQ(svg.exitCode, 0) << svg.errors.toStdString();
        const QString text = QString::fromUtf8(ReadAll(svgPath));
        EXPECT_TRUE(text.contains(QStringLiteral("<svg width=\"6\" height=\"5\""))) << text.toStdString();
        EXPECT_TRUE(text.contains(
            QStringLiteral("<image x=\"0.000000\" y=\"0.000000\" width=\"6.000000\" height=\"5.000000\"")))
            << text.toStdString();
        // A single image element means that the bitmap was stored whole and not in strips.
        EXPECT_EQ(text.count(QStringLiteral("<image")), 1);
        // wmf2svg names the saved bitmap after the SVG, so p.svg gives p-1.png; the two names have
        // to change together.
        EXPECT_SAME_PIXELS(DecodeWithPillow(dir_.filePath("p-1.png")), ExpectedRgb(picture), 0);
    }
}

TEST_F(ImageWriterDecoders, EnhancedMetafileConvertsWithEmf2svg)
{
    for (const QImage::Format format : kFormats) {
        SCOPED_TRACE(FormatName(format));
        for (const QImage& picture : {FPicture(format), NoisePicture(37, 23, format)}) {
            const QString path = Write(picture, QStringLiteral("p.emf"));
            const QString svgPath = dir_.filePath("p.svg");
            const ProgramResult svg = RunProgram(QStringLiteral("emf2svg-conv"),
                                                 {QStringLiteral("-i"), path, QStringLiteral("-o"), svgPath});
            ASSERT_EQ(svg.exitCode, 0) << svg.errors.toStdString();
            const QString text = QString::fromUtf8(ReadAll(svgPath));
            EXPECT_EQ(text.count(QStringLiteral("<image")), 1) << text.toStdString();
            // The size is filled in from the picture, so the noise picture must appear as 37.0000
            // by 23.0000, placed at the origin and neither scaled nor shifted.
            EXPECT_TRUE(
                text.contains(QStringLiteral("<image width=\"%1.0000\" height=\"%2.0000\" x=\"0.0000\" y=\"0.0000\"")
                                  .arg(picture.width())
                                  .arg(picture.height())))
                << text.left(600).toStdString();
            // Here the bitmap is taken out of the SVG itself, whereas the Windows metafile test
            // reads a file saved beside it.
            EXPECT_SAME_PIXELS(DecodeWithPillow(svgPath, {QStringLiteral("--svg-image")}), ExpectedRgb(picture), 0);
        }
    }
}

}  // namespace
