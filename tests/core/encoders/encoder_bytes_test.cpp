// The bytes the encoders write, pinned field by field on small pictures.
#include <gtest/gtest.h>

#include <QList>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include <sched.h>

#include <zlib.h>

#include "base/capture_error.h"
#include "base/stop_request.h"
#include "encoders/bmp_encoder.h"
#include "encoders/deflate_bands.h"
#include "encoders/gif_encoder.h"
#include "encoders/jpeg_encoder.h"
#include "encoders/metafile_encoder.h"
#include "encoders/png_encoder.h"
#include "encoders/sub_filtered_rgb16.h"
#include "support/pictures.h"

namespace {

// Little-endian reads.
std::uint16_t U16(const QByteArray& bytes, qsizetype at)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData()) + at;
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t U32(const QByteArray& bytes, qsizetype at)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData()) + at;
    return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t{p[3]} << 24);
}

std::int32_t I32(const QByteArray& bytes, qsizetype at)
{
    return static_cast<std::int32_t>(U32(bytes, at));
}

// 3 x 2, every pixel different: top row red, green, blue; bottom row white,
// black, (132, 134, 8).
QImage Picture3x2(QImage::Format format)
{
    QImage picture(3, 2, format);
    const QColor colours[6] = {Qt::red, Qt::green, Qt::blue, Qt::white, Qt::black, QColor(132, 134, 8)};
    for (int i = 0; i < 6; ++i)
        picture.setPixelColor(i % 3, i / 3, colours[i]);
    return picture;
}

std::uint32_t Be32(const QByteArray& b, qsizetype at)
{
    const auto* p = reinterpret_cast<const unsigned char*>(b.constData()) + at;
    return (std::uint32_t{p[0]} << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
}

TEST(ImageWriterBytes, Bitmap16BitPageHasMasksAndDataAt66)
{
    const QImage picture = Picture3x2(QImage::Format_RGB16);
    const QByteArray b = EncodeBmp(picture);
    ASSERT_EQ(b.size(), 82);
    EXPECT_EQ(b.left(2), "BM");
    EXPECT_EQ(U32(b, 2), 82u);
    EXPECT_EQ(U32(b, 6), 0u);
    EXPECT_EQ(U32(b, 10), 66u);
    EXPECT_EQ(U32(b, 14), 40u);
    EXPECT_EQ(I32(b, 18), 3);
    EXPECT_EQ(I32(b, 22), 2);
    EXPECT_EQ(U16(b, 26), 1);
    EXPECT_EQ(U16(b, 28), 16);
    EXPECT_EQ(U32(b, 30), 3u);
    EXPECT_EQ(U32(b, 34), 16u);
    for (int at = 38; at < 54; at += 4)
        EXPECT_EQ(U32(b, at), 0u) << at;
    EXPECT_EQ(U32(b, 54), 0xF800u);
    EXPECT_EQ(U32(b, 58), 0x07E0u);
    EXPECT_EQ(U32(b, 62), 0x001Fu);
    // Bottom row first: white, black, (16, 33, 1); then red, green, blue.
    // Rows of 8 bytes, the last 2 zero.
    const std::uint16_t expected[2][4] = {{0xFFFF, 0x0000, 16 << 11 | 33 << 5 | 1, 0}, {0xF800, 0x07E0, 0x001F, 0}};
    for (int row = 0; row < 2; ++row) {
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(U16(b, 66 + row * 8 + i * 2), expected[row][i]) << row << ", " << i;
    }
}

// The thumbnail in the display's 32 bits and the true-colour page in 24:
// both uncompressed, the pixels at 54, 24 bytes of them here.
TEST(ImageWriterBytes, Bitmap32BitThumbnailAnd24BitTrueColourPageAreUncompressedAt54)
{
    struct Case {
        QImage::Format format;
        int bitsPerPixel;
        // Bottom row first, each pixel blue, green, red.
        QByteArray pixels;
    };
    const Case cases[] = {
        // A fourth byte of 0 a pixel.
        {QImage::Format_RGB32, 32,
         QByteArray::fromHex("ffffff00"
                             "00000000"
                             "08868400"
                             "0000ff00"
                             "00ff0000"
                             "ff000000")},
        // Rows of 9 bytes padded to 12 with zeros.
        {QImage::Format_RGB888, 24,
         QByteArray::fromHex("ffffff"
                             "000000"
                             "088684"
                             "000000"
                             "0000ff"
                             "00ff00"
                             "ff0000"
                             "000000")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bitsPerPixel);
        const QByteArray b = EncodeBmp(Picture3x2(c.format));
        ASSERT_EQ(b.size(), 78);
        EXPECT_EQ(U32(b, 2), 78u);
        EXPECT_EQ(U32(b, 10), 54u);
        EXPECT_EQ(U16(b, 28), c.bitsPerPixel);
        EXPECT_EQ(U32(b, 30), 0u);
        EXPECT_EQ(U32(b, 34), 24u);
        EXPECT_EQ(b.mid(54).toHex(), c.pixels.toHex());
    }
}

struct PngChunk {
    QByteArray type;
    QByteArray data;
    bool crcOk = false;
};

QList<PngChunk> PngChunks(const QByteArray& png)
{
    QList<PngChunk> chunks;
    for (qsizetype at = 8; at + 12 <= png.size();) {
        const std::uint32_t size = Be32(png, at);
        PngChunk c{png.mid(at + 4, 4), png.mid(at + 8, size)};
        const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(png.constData() + at + 4), size + 4);
        c.crcOk = crc == Be32(png, at + 8 + size);
        chunks.append(c);
        at += 12 + size;
    }
    return chunks;
}

QByteArray Inflate(const QByteArray& stream, qsizetype expectedSize)
{
    QByteArray out(expectedSize + 1, '\0');
    uLongf size = static_cast<uLongf>(out.size());
    if (uncompress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(stream.constData()),
                   static_cast<uLong>(stream.size()))
        != Z_OK)
        return {};
    out.resize(static_cast<qsizetype>(size));
    return out;
}

TEST(ImageWriterBytes, PngChunksFilterAndCompression)
{
    for (const QImage::Format format : {QImage::Format_RGB16, QImage::Format_RGB32}) {
        for (const QImage& picture : {Picture3x2(format), NoisePicture(301, 203, format)}) {
            const QByteArray png = EncodePng(picture);
            ASSERT_EQ(png.left(8), QByteArray("\x89PNG\r\n\x1A\n"));
            const QList<PngChunk> chunks = PngChunks(png);
            ASSERT_GE(chunks.size(), 3);
            EXPECT_EQ(chunks.front().type, "IHDR");
            EXPECT_EQ(chunks.back().type, "IEND");
            EXPECT_TRUE(chunks.back().data.isEmpty());
            const QByteArray ihdr = chunks.front().data;
            ASSERT_EQ(ihdr.size(), 13);
            EXPECT_EQ(Be32(ihdr, 0), static_cast<std::uint32_t>(picture.width()));
            EXPECT_EQ(Be32(ihdr, 4), static_cast<std::uint32_t>(picture.height()));
            EXPECT_EQ(ihdr.mid(8), QByteArray("\x08\x02\x00\x00\x00", 5));

            QByteArray stream;
            for (qsizetype i = 1; i + 1 < chunks.size(); ++i) {
                EXPECT_EQ(chunks[i].type, "IDAT");
                // Every IDAT but the last is full.
                if (i + 2 < chunks.size()) {
                    EXPECT_EQ(chunks[i].data.size(), 65535);
                }
                EXPECT_GT(chunks[i].data.size(), 0);
                stream += chunks[i].data;
            }
            for (const PngChunk& c : chunks)
                EXPECT_TRUE(c.crcOk) << c.type.toStdString();
            EXPECT_EQ(chunks.size() > 3, picture.width() > 3);

            const QImage rgb = ExpectedRgb(picture);
            const qsizetype rowBytes = 1 + 3 * qsizetype{rgb.width()};
            QByteArray raw;
            for (int y = 0; y < rgb.height(); ++y) {
                raw += '\x01';
                const auto* row = rgb.constScanLine(y);
                for (int i = 0; i < 3 * rgb.width(); ++i)
                    raw += static_cast<char>(row[i] - (i >= 3 ? row[i - 3] : 0));
            }
            EXPECT_TRUE(Inflate(stream, raw.size()) == raw);
            ASSERT_EQ(raw.size(), rowBytes * rgb.height());
            // zlib's own one-shot compression at level 7 gives the same
            // stream; its header says "maximum compression" (0x78 0xDA).
            QByteArray level7(static_cast<qsizetype>(compressBound(static_cast<uLong>(raw.size()))), '\0');
            uLongf size = static_cast<uLongf>(level7.size());
            ASSERT_EQ(compress2(reinterpret_cast<Bytef*>(level7.data()), &size,
                                reinterpret_cast<const Bytef*>(raw.constData()), static_cast<uLong>(raw.size()), 7),
                      Z_OK);
            level7.resize(static_cast<qsizetype>(size));
            EXPECT_TRUE(stream == level7);
            EXPECT_EQ(stream.left(2), QByteArray("\x78\xDA"));
        }
    }
}

// The page's 5-6-5 rows, widened and Sub-filtered eight pixels at a time,
// equal the filter of the widened pixels byte for byte, for every width of a
// few blocks (each count of pixels left over) and every 5-6-5 value;
// nothing past the row's 3 * width bytes is written.
TEST(ImageWriterBytes, SubFilteredRgb16RowsEqualTheWidenedPixels)
{
    for (int width = 1; width <= 48; ++width) {
        SCOPED_TRACE(::testing::Message() << "width " << width);
        const QImage noise = NoisePicture(width, 3, QImage::Format_RGB16);
        // Every 5-6-5 value once, in rows of the given width.
        QImage every(width, (65536 + width - 1) / width, QImage::Format_RGB16);
        every.fill(0);
        for (int i = 0; i < every.width() * every.height(); ++i)
            reinterpret_cast<std::uint16_t*>(every.scanLine(i / width))[i % width] = static_cast<std::uint16_t>(i);
        for (const QImage& source : {noise, every}) {
            const QImage rgb = ExpectedRgb(source);
            std::vector<std::uint8_t> out(3 * static_cast<std::size_t>(width) + 16, 0xA5);
            for (int y = 0; y < source.height(); ++y) {
                PutSubFilteredRgb16(reinterpret_cast<const std::uint16_t*>(source.constScanLine(y)), width, out.data());
                const std::uint8_t* row = rgb.constScanLine(y);
                int wrong = 0;
                for (int i = 0; i < 3 * width; ++i)
                    wrong += out[std::size_t(i)] != static_cast<std::uint8_t>(row[i] - (i >= 3 ? row[i - 3] : 0));
                for (std::size_t i = 3 * std::size_t(width); i < out.size(); ++i)
                    wrong += out[i] != 0xA5;
                ASSERT_EQ(wrong, 0) << "row " << y;
            }
        }
    }
}

// The filtered rows of a picture as the PNG encoder writes them (Sub).
QByteArray SubFilteredRows(const QImage& picture)
{
    const QImage rgb = ExpectedRgb(picture);
    QByteArray raw;
    raw.reserve((1 + 3 * qsizetype{rgb.width()}) * rgb.height());
    for (int y = 0; y < rgb.height(); ++y) {
        raw += '\x01';
        const auto* row = rgb.constScanLine(y);
        for (int i = 0; i < 3 * rgb.width(); ++i)
            raw += static_cast<char>(row[i] - (i >= 3 ? row[i - 3] : 0));
    }
    return raw;
}

QByteArray Level7(const QByteArray& raw)
{
    QByteArray out(static_cast<qsizetype>(compressBound(static_cast<uLong>(raw.size()))), '\0');
    uLongf size = static_cast<uLongf>(out.size());
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(raw.constData()),
                  static_cast<uLong>(raw.size()), 7)
        != Z_OK)
        return {};
    out.resize(static_cast<qsizetype>(size));
    return out;
}

// A picture of more than one band (1 MiB of filtered rows) is compressed in
// bands on every core: still one zlib stream at level 7 of exactly the
// filtered rows in full IDAT chunks, hardly larger than one stream's; up to
// one band it is one stream, byte for byte as before.
TEST(ImageWriterBytes, LargePngIsOneStreamOfTheSameRowsMadeInBands)
{
    struct Case {
        int width, height;
        bool oneStream;
    };
    // 700 wide: a band is 499 rows. 12000 wide: a row is longer than
    // deflate's window, so one row primes the next band.
    const Case cases[] = {
        {700, 499, true}, {700, 500, false}, {700, 998, false}, {700, 3100, false}, {12000, 130, false}};
    for (const QImage::Format format : {QImage::Format_RGB16, QImage::Format_RGB888}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << c.width << " x " << c.height << " format " << format);
            const QImage picture = PageLikePicture(c.width, c.height, format);
            const QByteArray png = EncodePng(picture);
            const QList<PngChunk> chunks = PngChunks(png);
            ASSERT_GE(chunks.size(), 3);
            EXPECT_EQ(chunks.front().type, "IHDR");
            EXPECT_EQ(chunks.back().type, "IEND");
            QByteArray stream;
            for (qsizetype i = 1; i + 1 < chunks.size(); ++i) {
                EXPECT_EQ(chunks[i].type, "IDAT");
                EXPECT_TRUE(chunks[i].crcOk);
                if (i + 2 < chunks.size()) {
                    EXPECT_EQ(chunks[i].data.size(), 65535);
                }
                EXPECT_GT(chunks[i].data.size(), 0);
                stream += chunks[i].data;
            }
            EXPECT_EQ(stream.left(2), QByteArray("\x78\xDA"));
            const QByteArray raw = SubFilteredRows(picture);
            // uncompress also checks the joined Adler-32.
            EXPECT_TRUE(Inflate(stream, raw.size()) == raw);
            const QByteArray level7 = Level7(raw);
            if (c.oneStream) {
                EXPECT_TRUE(stream == level7);
            } else {
                EXPECT_LE(double(stream.size()), double(level7.size()) * 1.01);
            }
        }
    }
}

// Rows of a few hundred bytes, each different, some repeating earlier ones.
QByteArray PatternRows(int rows, std::size_t rowBytes)
{
    QByteArray bytes(static_cast<qsizetype>(rows * rowBytes), '\0');
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>((i / 7 * 31 + (i / 4099) % 5) & 0xFF);
    return bytes;
}

QByteArray DeflateInBands(const QByteArray& rows, const RowBands& bands)
{
    QByteArray out;
    DeflateRowBands(
        bands,
        [&](int first, int count, std::uint8_t* to) {
            std::memcpy(to, rows.constData() + first * static_cast<qsizetype>(bands.rowBytes),
                        static_cast<std::size_t>(count) * bands.rowBytes);
        },
        [](int) { return false; },
        [&](const std::uint8_t* data, std::size_t size) {
            out.append(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
        });
    return out;
}

// The stream depends on the rows and the bands alone: any number of threads
// makes the same bytes, which inflate to the rows. Bands of one row of
// 1000 bytes are primed from the 33 rows before them.
TEST(DeflateBands, BytesDependOnTheRowsNotOnTheThreads)
{
    for (const int bandRows : {1, 16, 100}) {
        SCOPED_TRACE(bandRows);
        const QByteArray rows = PatternRows(257, 1000);
        RowBands bands{257, 1000, bandRows, 7, 1};
        const QByteArray single = DeflateInBands(rows, bands);
        EXPECT_TRUE(Inflate(single, rows.size()) == rows);
        for (const int threads : {2, 3, 8}) {
            bands.threads = threads;
            EXPECT_TRUE(DeflateInBands(rows, bands) == single) << threads << " threads";
        }
    }
}

// Bands whose rows are still being drawn meanwhile are compressed at the
// lowest priority, out of the drawing's way; once every row is there, at
// the process's own, the encode being all that is left. The bytes stay the
// same.
TEST(DeflateBands, BandsMadeWhileRowsAreDrawnRunAtTheLowestPriority)
{
    const QByteArray rows = PatternRows(200, 1000);
    const RowBands bands{200, 1000, 10, 7, 2};
    std::mutex mutex;
    std::map<int, int> policyOfBandEndingAt;
    QByteArray stream;
    DeflateRowBands(
        bands,
        [&](int first, int count, std::uint8_t* to) {
            std::memcpy(to, rows.constData() + first * 1000, static_cast<std::size_t>(count) * 1000);
            const std::lock_guard lock(mutex);
            policyOfBandEndingAt[first + count] = sched_getscheduler(0);
        },
        [](int rowsNeeded) { return rowsNeeded < 100; },
        [&](const std::uint8_t* data, std::size_t size) {
            stream.append(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
        });
    EXPECT_TRUE(stream == DeflateInBands(rows, bands));
    ASSERT_EQ(policyOfBandEndingAt.size(), 20u);
    for (const auto& [end, policy] : policyOfBandEndingAt)
        EXPECT_EQ(policy, end < 100 ? SCHED_IDLE : SCHED_OTHER) << "band ending at row " << end;
}

// A stop before a band, or a sink that fails, ends the stream with that
// error once every thread has stopped; no thread ever reads rows not yet
// announced.
TEST(DeflateBands, FailuresOfTheCallerPassOnceEveryThreadStopped)
{
    const QByteArray rows = PatternRows(400, 1000);
    const RowBands bands{400, 1000, 10, 7, 4};
    for (const bool stopInReady : {true, false}) {
        SCOPED_TRACE(stopInReady);
        std::atomic<int> announced{0};
        std::atomic<bool> readAhead{false};
        int puts = 0;
        const auto run = [&] {
            DeflateRowBands(
                bands,
                [&](int first, int count, std::uint8_t* to) {
                    if (first + count > announced.load())
                        readAhead = true;
                    std::memcpy(to, rows.constData() + first * 1000, static_cast<std::size_t>(count) * 1000);
                },
                [&](int rowsNeeded) {
                    if (stopInReady && rowsNeeded > 200)
                        throw StoppedError();
                    announced = rowsNeeded;
                    return rowsNeeded < 100;
                },
                [&](const std::uint8_t*, std::size_t) {
                    if (!stopInReady && ++puts == 5)
                        throw CaptureError(QStringLiteral("disk full"));
                });
        };
        if (stopInReady) {
            EXPECT_THROW(run(), StoppedError);
        } else {
            EXPECT_THROW(run(), CaptureError);
        }
        EXPECT_FALSE(readAhead.load());
    }
}

// The JPEG segments in file order: marker and contents.
QList<std::pair<int, QByteArray>> JpegSegments(const QByteArray& jpeg)
{
    QList<std::pair<int, QByteArray>> segments;
    qsizetype at = 2;
    while (at + 4 <= jpeg.size() && static_cast<unsigned char>(jpeg[at]) == 0xFF) {
        const int marker = static_cast<unsigned char>(jpeg[at + 1]);
        const int length = (static_cast<unsigned char>(jpeg[at + 2]) << 8) | static_cast<unsigned char>(jpeg[at + 3]);
        segments.append({marker, jpeg.mid(at + 4, length - 2)});
        at += 2 + length;
        if (marker == 0xDA)
            break;  // entropy-coded data follows
    }
    return segments;
}

TEST(ImageWriterBytes, JpegIsBaselineJfifWithQuality90Tables)
{
    // The Annex K example tables in natural order, and the zigzag order in
    // which files hold them.
    static const int kLuminance[64] = {16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
                                       14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
                                       18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
                                       49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
    static const int kChrominance[64] = {17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99,
                                         24, 26, 56, 99, 99, 99, 99, 99, 47, 66, 99, 99, 99, 99, 99, 99,
                                         99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
                                         99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};
    static const int kZigzag[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                                    12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                                    35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                    58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};
    const auto scaled = [](const int* table) {
        QByteArray out;
        for (int i = 0; i < 64; ++i)
            out += static_cast<char>(std::clamp((table[kZigzag[i]] * 20 + 50) / 100, 1, 255));
        return out;
    };

    const QByteArray jpeg = EncodeJpeg(NoisePicture(37, 23, QImage::Format_RGB16));
    ASSERT_EQ(jpeg.left(2), QByteArray("\xFF\xD8"));
    EXPECT_EQ(jpeg.right(2), QByteArray("\xFF\xD9"));
    const auto segments = JpegSegments(jpeg);
    QList<int> markers;
    for (const auto& s : segments)
        markers.append(s.first);
    // APP0, two tables, baseline frame, four Huffman tables, one scan: no
    // restart interval, no other APPn or comment.
    EXPECT_EQ(markers, (QList<int>{0xE0, 0xDB, 0xDB, 0xC0, 0xC4, 0xC4, 0xC4, 0xC4, 0xDA}));
    ASSERT_EQ(segments.size(), 9);
    EXPECT_EQ(segments[0].second, QByteArray("JFIF\0\x01\x01\x00\x00\x01\x00\x01\x00\x00", 14));
    EXPECT_EQ(segments[1].second, '\x00' + scaled(kLuminance));
    EXPECT_EQ(segments[2].second, '\x01' + scaled(kChrominance));
    // 8 bits, height 23, width 37, Y 2x2 with table 0, Cb and Cr 1x1 with 1.
    EXPECT_EQ(segments[3].second, QByteArray("\x08\x00\x17\x00\x25\x03\x01\x22\x00\x02\x11\x01\x03\x11\x01", 15));
    // Standard tables: DC luminance has 12 symbols 0..11.
    EXPECT_EQ(segments[4].second.left(1 + 16 + 12),
              QByteArray("\x00\x00\x01\x05\x01\x01\x01\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00"
                         "\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A\x0B",
                         29));
    EXPECT_EQ(segments[8].second, QByteArray("\x03\x01\x00\x02\x11\x03\x11\x00\x3F\x00", 10));
}

TEST(ImageWriterBytes, GifLevelsAndPaletteIndices)
{
    struct {
        int r, g, b, index;
    } const cases[] = {
        {255, 255, 255, 215},
        {0, 0, 0, 0},
        {47, 48, 0, 6},
        {255, 0, 0, 180},
        {0, 0, 255, 5},
        // Each level starts at 51 x level - 3.
        {97, 98, 99, 36 * 1 + 6 * 1 + 2},
        {149, 150, 200, 36 * 2 + 6 * 3 + 3},
        {200, 201, 251, 36 * 3 + 6 * 4 + 4},
        {251, 252, 99, 36 * 4 + 6 * 5 + 2},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GifPaletteIndex(static_cast<std::uint8_t>(c.r), static_cast<std::uint8_t>(c.g),
                                  static_cast<std::uint8_t>(c.b)),
                  c.index)
            << c.r << ", " << c.g << ", " << c.b;
    }
}

TEST(ImageWriterBytes, GifHeaderPaletteAndBlocks)
{
    for (const QImage& picture : {Picture3x2(QImage::Format_RGB16), NoisePicture(200, 150, QImage::Format_RGB32)}) {
        const QByteArray gif = EncodeGif(picture);
        const QByteArray w = QByteArray(1, static_cast<char>(picture.width() & 0xFF))
                             + static_cast<char>(picture.width() >> 8);
        const QByteArray h = QByteArray(1, static_cast<char>(picture.height() & 0xFF))
                             + static_cast<char>(picture.height() >> 8);
        EXPECT_EQ(gif.left(13), "GIF87a" + w + h + QByteArray("\x77\x00\x00", 3));
        EXPECT_EQ(gif.mid(13, 10), QByteArray("\x2C\x00\x00\x00\x00", 5) + w + h + '\x87');
        for (int i = 0; i < 256; ++i) {
            const QByteArray entry = gif.mid(23 + 3 * i, 3);
            const QByteArray expected = i < 216 ? QByteArray{1, static_cast<char>(51 * (i / 36))}
                                                      + static_cast<char>(51 * ((i / 6) % 6))
                                                      + static_cast<char>(51 * (i % 6))
                                                : QByteArray(3, '\0');
            EXPECT_EQ(entry, expected) << i;
        }
        qsizetype at = 23 + 768;
        EXPECT_EQ(gif[at], '\x08');
        // The stream starts with a clear code: 256 in 9 bits.
        EXPECT_EQ(static_cast<unsigned char>(gif[at + 2]), 0x00);
        EXPECT_EQ(static_cast<unsigned char>(gif[at + 3]) & 1, 1);
        ++at;
        int blocks = 0;
        while (at < gif.size() && gif[at] != '\0') {
            const int size = static_cast<unsigned char>(gif[at]);
            EXPECT_LE(size, 255);
            if (at + 1 + size < gif.size() && gif[at + 1 + size] != '\0') {
                EXPECT_EQ(size, 255) << "only the last block may be short";
            }
            at += 1 + size;
            ++blocks;
        }
        EXPECT_GT(blocks, 0);
        EXPECT_EQ(gif.mid(at), QByteArray("\x00\x3B", 2));
    }
}

struct WmfRecord {
    std::uint16_t function;
    QByteArray params;
};

TEST(ImageWriterBytes, PlaceableWindowsMetafile)
{
    const QImage picture = FPicture(QImage::Format_RGB16);
    const QByteArray wmf = EncodeWmf(picture, TReferenceDisplay{});
    // Placeable header: key, handle, box 0, 0, 6, 5, 96 units per inch.
    EXPECT_EQ(U32(wmf, 0), 0x9AC6CDD7u);
    EXPECT_EQ(U16(wmf, 4), 0);
    EXPECT_EQ(U16(wmf, 6), 0);
    EXPECT_EQ(U16(wmf, 8), 0);
    EXPECT_EQ(U16(wmf, 10), 6);
    EXPECT_EQ(U16(wmf, 12), 5);
    EXPECT_EQ(U16(wmf, 14), 96);
    EXPECT_EQ(U32(wmf, 16), 0u);
    // 0xCDD7 ^ 0x9AC6 ^ 6 ^ 5 ^ 96 (the zero words change nothing).
    EXPECT_EQ(U16(wmf, 20), 0xCDD7 ^ 0x9AC6 ^ 6 ^ 5 ^ 96);

    EXPECT_EQ(U16(wmf, 22), 1);
    EXPECT_EQ(U16(wmf, 24), 9);
    EXPECT_EQ(U16(wmf, 26), 0x0300);
    EXPECT_EQ(qsizetype{U32(wmf, 28)} * 2, wmf.size() - 22);
    QList<WmfRecord> records;
    std::uint32_t largest = 0;
    for (qsizetype at = 40; at + 6 <= wmf.size();) {
        const std::uint32_t words = U32(wmf, at);
        largest = std::max(largest, words);
        records.append({U16(wmf, at + 4), wmf.mid(at + 6, words * 2 - 6)});
        at += words * 2;
    }
    EXPECT_EQ(U32(wmf, 34), largest);
    QList<int> functions;
    for (const WmfRecord& r : records)
        functions.append(r.function);
    EXPECT_EQ(functions, (QList<int>{0x0103, 0x020B, 0x020C, 0x0107, 0x0F43, 0x0000}));
    ASSERT_EQ(records.size(), 6);
    EXPECT_EQ(U16(records[0].params, 0), 8);  // MM_ANISOTROPIC
    EXPECT_EQ(records[1].params, QByteArray(4, '\0'));
    EXPECT_EQ(U16(records[2].params, 0), 5);  // extent y, x
    EXPECT_EQ(U16(records[2].params, 2), 6);
    EXPECT_EQ(U16(records[3].params, 0), 3);  // COLORONCOLOR
    const QByteArray& blt = records[4].params;
    EXPECT_EQ(U32(blt, 0), 0x00CC0020u);  // SRCCOPY
    EXPECT_EQ(U16(blt, 4), 0);
    const std::uint16_t coords[8] = {5, 6, 0, 0, 5, 6, 0, 0};  // source h, w, y, x; destination h, w, y, x
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(U16(blt, 6 + 2 * i), coords[i]) << i;
    EXPECT_EQ(U32(blt, 22), 40u);  // the DIB: 24 bits, 6 x 5, rows of 20 bytes
    EXPECT_EQ(I32(blt, 26), 6);
    EXPECT_EQ(I32(blt, 30), 5);
    EXPECT_EQ(U16(blt, 36), 24);
    EXPECT_EQ(blt.size(), 22 + 40 + 20 * 5);
    // Bottom row first: blue, F, then blue... and the odd colour last.
    EXPECT_EQ(blt.mid(62, 3), QByteArray("\xFF\x00\x00", 3));
    EXPECT_EQ(blt.mid(65, 3), QByteArray("\x00\x00\xFF", 3));
    EXPECT_EQ(blt.mid(62 + 15, 3), QByteArray("\x08\x86\x84", 3));
}

TEST(ImageWriterBytes, MetafileFrameFollowsTheDisplay)
{
    const QImage picture = FPicture(QImage::Format_RGB32);
    // The virtual screen: 96 dots per inch.
    const TMetafileFrame at96 = MetafileFrame(picture, TReferenceDisplay{});
    EXPECT_EQ(at96.width, 159);  // 6 x 2540 / 96 = 158.75
    EXPECT_EQ(at96.height, 132);  // 5 x 2540 / 96 = 132.29

    // 1280 x 1024 pixels on 400 x 300 mm, 8 bits: frame 6 x 100 x 400 / 1280 =
    // 187.5 -> 188 and 5 x 100 x 300 / 1024 = 146.48 -> 146; box 7 x 6;
    // half-tone stretching.
    const TReferenceDisplay small{1280, 1024, 400, 300, 8};
    const TMetafileFrame frame = MetafileFrame(picture, small);
    EXPECT_EQ(frame.width, 188);
    EXPECT_EQ(frame.height, 146);
    const QByteArray wmf = EncodeWmf(picture, small);
    EXPECT_EQ(U16(wmf, 10), 7);
    EXPECT_EQ(U16(wmf, 12), 6);
    EXPECT_EQ(U16(wmf, 20), 0xCDD7 ^ 0x9AC6 ^ 7 ^ 6 ^ 96);
    EXPECT_EQ(U16(wmf, 40 + 8 + 10 + 10 + 6), 4);  // HALFTONE
    const QByteArray emf = EncodeEmf(picture, small);
    EXPECT_EQ(I32(emf, 32), 188);
    EXPECT_EQ(I32(emf, 36), 146);
    EXPECT_EQ(U32(emf, 108 + 8), 4u);

    // Tests run without a display: the virtual screen.
    const TReferenceDisplay here = ReferenceDisplay();
    EXPECT_EQ(here.widthPixels, 1920);
    EXPECT_EQ(here.heightPixels, 1080);
    EXPECT_DOUBLE_EQ(here.widthMillimetres, 508.0);
    EXPECT_DOUBLE_EQ(here.heightMillimetres, 285.75);
}

TEST(ImageWriterBytes, EnhancedMetafileRecords)
{
    const QImage picture = FPicture(QImage::Format_RGB16);
    const QByteArray emf = EncodeEmf(picture, TReferenceDisplay{});
    EXPECT_EQ(U32(emf, 0), 1u);
    EXPECT_EQ(U32(emf, 4), 108u);
    const std::int32_t bounds[8] = {0, 0, 5, 4, 0, 0, 159, 132};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(I32(emf, 8 + 4 * i), bounds[i]) << i;
    EXPECT_EQ(emf.mid(40, 4), " EMF");
    EXPECT_EQ(U32(emf, 44), 0x10000u);
    EXPECT_EQ(qsizetype{U32(emf, 48)}, emf.size());
    EXPECT_EQ(U32(emf, 52), 4u);
    EXPECT_EQ(U16(emf, 56), 1);
    EXPECT_EQ(U32(emf, 60), 0u);  // no description
    EXPECT_EQ(U32(emf, 72), 1920u);
    EXPECT_EQ(U32(emf, 76), 1080u);
    EXPECT_EQ(U32(emf, 80), 508u);
    EXPECT_EQ(U32(emf, 84), 286u);
    EXPECT_EQ(U32(emf, 100), 508000u);
    EXPECT_EQ(U32(emf, 104), 285750u);

    QList<std::uint32_t> types;
    qsizetype stretch = -1;
    for (qsizetype at = 0; at + 8 <= emf.size();) {
        types.append(U32(emf, at));
        if (types.back() == 81)
            stretch = at;
        at += U32(emf, at + 4);
    }
    EXPECT_EQ(types, (QList<std::uint32_t>{1, 21, 81, 14}));
    EXPECT_EQ(U32(emf, 108 + 8), 3u);  // COLORONCOLOR
    ASSERT_GT(stretch, 0);
    // Destination (0, 0) 6 x 5 from source (0, 0) 6 x 5, SRCCOPY.
    const std::uint32_t fields[18] = {81, 80 + 40 + 20 * 5, 0, 0, 5, 4, 0, 0, 0, 0, 6, 5, 80, 40, 120, 100,
                                      0,  0x00CC0020};
    for (int i = 0; i < 18; ++i)
        EXPECT_EQ(U32(emf, stretch + 4 * i), fields[i]) << i;
    EXPECT_EQ(I32(emf, stretch + 72), 6);
    EXPECT_EQ(I32(emf, stretch + 76), 5);
    EXPECT_EQ(U16(emf, stretch + 80 + 14), 24);
    EXPECT_EQ(emf.right(20), QByteArray("\x0E\0\0\0\x14\0\0\0\0\0\0\0\x10\0\0\0\x14\0\0\0", 20));
}

TEST(ImageWriterBytes, WindowsMetafileRefusesWhatSixteenBitsCannotHold)
{
    const QImage tall(10, 40000, QImage::Format_RGB16);
    EXPECT_THROW(EncodeWmf(tall, TReferenceDisplay{}), CaptureError);
    EXPECT_NO_THROW(EncodeEmf(tall, TReferenceDisplay{}));
}

}  // namespace
