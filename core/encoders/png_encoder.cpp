#include "encoders/png_encoder.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include <zlib.h>

#include "base/capture_error.h"
#include "base/stop_request.h"
#include "encoders/deflate_bands.h"
#include "encoders/picture_pixels.h"
#include "encoders/sub_filtered_rgb16.h"

namespace {

constexpr int kLevel = 7;
constexpr std::size_t kMaxIdatData = 65535;
// Rows are filtered and handed to zlib in batches of about this many bytes:
// few calls into zlib, and the batch stays in the CPU's caches.
constexpr std::size_t kBatchBytes = 256 * 1024;
// A picture of more filtered bytes than this is compressed in bands of about
// this size on every core (a screen of 1920 x 1080 makes six, even work for
// two cores); a smaller one in one stream, as it always was.
constexpr std::size_t kBandBytes = 1024 * 1024;

class Deflater {
public:
    Deflater()
    {
        if (deflateInit(&stream_, kLevel) != Z_OK)
            throw CaptureError(QStringLiteral("Cannot compress the picture: out of memory"));
    }
    ~Deflater() { deflateEnd(&stream_); }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;
    z_stream& operator*() { return stream_; }

private:
    z_stream stream_{};
};

// Makes one chunk at a time and hands each to the sink once it is sealed.
class ChunkWriter {
public:
    explicit ChunkWriter(ByteSink& sink) : sink_(sink) {}

    void Put(const char type[4], const std::uint8_t* data, std::size_t size)
    {
        std::uint8_t* p = Open(type, size);
        if (size != 0)
            std::memcpy(p, data, size);
        Close(size);
    }

    // Room for a chunk's data; Close seals it with its real size.
    std::uint8_t* Open(const char type[4], std::size_t capacity)
    {
        chunk_.resize(8 + capacity + 4);
        std::memcpy(chunk_.data() + 4, type, 4);
        return chunk_.data() + 8;
    }

    void Close(std::size_t size)
    {
        std::uint8_t* chunk = chunk_.data();
        chunk[0] = static_cast<std::uint8_t>(size >> 24);
        chunk[1] = static_cast<std::uint8_t>(size >> 16);
        chunk[2] = static_cast<std::uint8_t>(size >> 8);
        chunk[3] = static_cast<std::uint8_t>(size);
        const uLong crc = crc32_z(crc32_z(0, nullptr, 0), chunk + 4, 4 + size);
        std::uint8_t* end = chunk + 8 + size;
        end[0] = static_cast<std::uint8_t>(crc >> 24);
        end[1] = static_cast<std::uint8_t>(crc >> 16);
        end[2] = static_cast<std::uint8_t>(crc >> 8);
        end[3] = static_cast<std::uint8_t>(crc);
        sink_.Write(chunk, 8 + size + 4);
    }

    void Append(const std::uint8_t* data, std::size_t size) { sink_.Write(data, size); }

private:
    ByteSink& sink_;
    std::vector<std::uint8_t> chunk_;
};

// A transparent page keeps its alpha: 8-bit RGBA, colour type 6.
bool HasAlpha(const QImage& picture)
{
    return picture.format() == QImage::Format_RGBA8888;
}

std::size_t PixelBytes(const QImage& picture)
{
    return HasAlpha(picture) ? 4 : 3;
}

// One row with its filter byte, filtered with Sub: each byte minus the same
// channel of the pixel to its left.
void PutSubFilteredRow(const QImage& picture, int y, std::uint8_t* out)
{
    *out++ = 1;
    const int width = picture.width();
    std::uint8_t pr = 0, pg = 0, pb = 0;
    if (HasAlpha(picture)) {
        const std::uint8_t* row = picture.constScanLine(y);
        out[0] = row[0], out[1] = row[1], out[2] = row[2], out[3] = row[3];
        for (std::size_t i = 4; i < std::size_t(width) * 4; ++i)
            out[i] = static_cast<std::uint8_t>(row[i] - row[i - 4]);
    } else if (picture.format() == QImage::Format_RGB16) {
        PutSubFilteredRgb16(reinterpret_cast<const std::uint16_t*>(picture.constScanLine(y)), width, out);
    } else if (picture.format() == QImage::Format_RGB888) {
        // Byte by byte, as the compiler vectorises it.
        const std::uint8_t* row = picture.constScanLine(y);
        out[0] = row[0], out[1] = row[1], out[2] = row[2];
        for (std::size_t i = 3; i < std::size_t(width) * 3; ++i)
            out[i] = static_cast<std::uint8_t>(row[i] - row[i - 3]);
    } else {
        const auto* row = reinterpret_cast<const std::uint32_t*>(picture.constScanLine(y));
        for (int x = 0; x < width; ++x) {
            const std::uint32_t p = row[x];
            const auto r = static_cast<std::uint8_t>(p >> 16), g = static_cast<std::uint8_t>(p >> 8),
                       b = static_cast<std::uint8_t>(p);
            out[0] = static_cast<std::uint8_t>(r - pr);
            out[1] = static_cast<std::uint8_t>(g - pg);
            out[2] = static_cast<std::uint8_t>(b - pb);
            pr = r, pg = g, pb = b;
            out += 3;
        }
    }
}

// The filtered rows as one zlib stream, made on this thread.
void PutIdat(const QImage& picture, ChunkWriter& png, RowsAhead* rowsAhead)
{
    const int height = picture.height();
    const std::size_t rowBytes = 1 + static_cast<std::size_t>(picture.width()) * PixelBytes(picture);
    const int batchRows = static_cast<int>(std::max<std::size_t>(1, kBatchBytes / rowBytes));
    std::vector<std::uint8_t> batch(rowBytes * static_cast<std::size_t>(std::min(batchRows, height)));
    Deflater deflater;
    z_stream& z = *deflater;
    z.next_out = png.Open("IDAT", kMaxIdatData);
    z.avail_out = kMaxIdatData;

    // Fills the open IDAT chunk; a full one is sealed and the next opened.
    const auto pump = [&](int flush) {
        for (;;) {
            const int result = deflate(&z, flush);
            if (result == Z_STREAM_ERROR)
                throw CaptureError(QStringLiteral("Cannot compress the picture"));
            const bool full = z.avail_out == 0;
            const bool done = flush == Z_FINISH ? result == Z_STREAM_END : (z.avail_in == 0 && !full);
            if (done)
                return;
            if (full) {
                png.Close(kMaxIdatData);
                z.next_out = png.Open("IDAT", kMaxIdatData);
                z.avail_out = kMaxIdatData;
            }
        }
    };

    for (int y = 0; y < height; y += batchRows) {
        ThrowIfStopRequested();
        const int rows = std::min(batchRows, height - y);
        if (rowsAhead && !rowsAhead->WaitForRows(y + rows))
            throw StoppedError();
        for (int i = 0; i < rows; ++i)
            PutSubFilteredRow(picture, y + i, batch.data() + rowBytes * static_cast<std::size_t>(i));
        z.next_in = batch.data();
        z.avail_in = static_cast<uInt>(rowBytes * static_cast<std::size_t>(rows));
        pump(Z_NO_FLUSH);
    }
    pump(Z_FINISH);
    // The last chunk opened stays out when nothing went into it.
    const std::size_t lastSize = kMaxIdatData - z.avail_out;
    if (lastSize != 0)
        png.Close(lastSize);
}

// The filtered rows as one zlib stream made in bands on every core; the rows
// are filtered by the threads that compress them.
void PutBandedIdat(const QImage& picture, ChunkWriter& png, RowsAhead* rowsAhead, int bandRows)
{
    const std::size_t rowBytes = 1 + static_cast<std::size_t>(picture.width()) * PixelBytes(picture);
    RowBands bands;
    bands.rows = picture.height();
    bands.rowBytes = rowBytes;
    bands.bandRows = bandRows;
    bands.level = kLevel;
    bands.threads = DeflateThreads();
    std::uint8_t* chunk = png.Open("IDAT", kMaxIdatData);
    std::size_t filled = 0;
    DeflateRowBands(
        bands,
        [&picture, rowBytes](int first, int count, std::uint8_t* out) {
            for (int i = 0; i < count; ++i)
                PutSubFilteredRow(picture, first + i, out + rowBytes * static_cast<std::size_t>(i));
        },
        [rowsAhead](int rows) {
            ThrowIfStopRequested();
            if (rowsAhead && !rowsAhead->WaitForRows(rows))
                throw StoppedError();
            return rowsAhead && !rowsAhead->AllRowsReady();
        },
        [&](const std::uint8_t* data, std::size_t size) {
            while (size != 0) {
                const std::size_t part = std::min(size, kMaxIdatData - filled);
                std::memcpy(chunk + filled, data, part);
                filled += part;
                data += part;
                size -= part;
                if (filled == kMaxIdatData) {
                    png.Close(kMaxIdatData);
                    chunk = png.Open("IDAT", kMaxIdatData);
                    filled = 0;
                }
            }
        });
    if (filled != 0)
        png.Close(filled);
}

}  // namespace

void EncodePng(const QImage& source, ByteSink& sink, RowsAhead* rowsAhead)
{
    if (IsEmptyPicture(source))
        return;
    const QImage picture = HasAlpha(source) ? source : InEncoderFormat(source);
    const int width = picture.width();
    const int height = picture.height();
    const std::size_t rowBytes = 1 + static_cast<std::size_t>(width) * PixelBytes(picture);

    ChunkWriter png(sink);
    static constexpr std::uint8_t kSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
    png.Append(kSignature, sizeof kSignature);
    std::uint8_t header[13] = {};
    const auto putBe32 = [](std::uint8_t* p, std::uint32_t v) {
        p[0] = static_cast<std::uint8_t>(v >> 24);
        p[1] = static_cast<std::uint8_t>(v >> 16);
        p[2] = static_cast<std::uint8_t>(v >> 8);
        p[3] = static_cast<std::uint8_t>(v);
    };
    putBe32(header, static_cast<std::uint32_t>(width));
    putBe32(header + 4, static_cast<std::uint32_t>(height));
    header[8] = 8;  // bit depth
    header[9] = HasAlpha(picture) ? 6 : 2;  // truecolour (with alpha); compression, filter and interlace stay 0
    png.Put("IHDR", header, sizeof header);

    const int bandRows = static_cast<int>(std::max<std::size_t>(1, kBandBytes / rowBytes));
    if (height > bandRows)
        PutBandedIdat(picture, png, rowsAhead, bandRows);
    else
        PutIdat(picture, png, rowsAhead);
    png.Put("IEND", nullptr, 0);
}

QByteArray EncodePng(const QImage& picture)
{
    ByteArraySink sink;
    EncodePng(picture, sink);
    return sink.Take();
}
