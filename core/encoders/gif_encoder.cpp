#include "encoders/gif_encoder.h"

#include <array>
#include <cstring>
#include <vector>

#include "base/capture_error.h"
#include "base/stop_request.h"
#include "encoders/picture_pixels.h"

namespace {

constexpr int kMinCodeSize = 8;
constexpr unsigned kClearCode = 1u << kMinCodeSize;
constexpr unsigned kEndCode = kClearCode + 1;
constexpr unsigned kMaxCode = 4095;

std::uint8_t Level(unsigned v)
{
    return static_cast<std::uint8_t>((v + 3) / 51);
}

// Each channel's share of the palette index, so a pixel maps with three
// look-ups and two additions.
struct IndexTables {
    std::array<std::uint8_t, 256> red, green, blue;
};

const IndexTables& Tables()
{
    static const IndexTables tables = [] {
        IndexTables t{};
        for (unsigned v = 0; v < 256; ++v) {
            t.red[v] = static_cast<std::uint8_t>(36 * Level(v));
            t.green[v] = static_cast<std::uint8_t>(6 * Level(v));
            t.blue[v] = Level(v);
        }
        return t;
    }();
    return tables;
}

// Every 5-6-5 value maps straight to its index.
const std::array<std::uint8_t, 65536>& Rgb16Indices()
{
    static const auto table = [] {
        std::array<std::uint8_t, 65536> t{};
        const ChannelWidening& w = Widening();
        const IndexTables& i = Tables();
        for (unsigned p = 0; p < 65536; ++p)
            t[p] = static_cast<std::uint8_t>(i.red[w.from5[p >> 11]] + i.green[w.from6[(p >> 5) & 0x3F]]
                                             + i.blue[w.from5[p & 0x1F]]);
        return t;
    }();
    return table;
}

void RowIndices(const QImage& picture, int y, std::uint8_t* out)
{
    const int width = picture.width();
    if (picture.format() == QImage::Format_RGB16) {
        const auto& table = Rgb16Indices();
        const auto* row = reinterpret_cast<const std::uint16_t*>(picture.constScanLine(y));
        for (int x = 0; x < width; ++x)
            out[x] = table[row[x]];
    } else if (picture.format() == QImage::Format_RGB888) {
        const IndexTables& t = Tables();
        const std::uint8_t* row = picture.constScanLine(y);
        for (int x = 0; x < width; ++x, row += 3)
            out[x] = static_cast<std::uint8_t>(t.red[row[0]] + t.green[row[1]] + t.blue[row[2]]);
    } else {
        const IndexTables& t = Tables();
        const auto* row = reinterpret_cast<const std::uint32_t*>(picture.constScanLine(y));
        for (int x = 0; x < width; ++x) {
            const std::uint32_t p = row[x];
            out[x] = static_cast<std::uint8_t>(t.red[(p >> 16) & 0xFF] + t.green[(p >> 8) & 0xFF] + t.blue[p & 0xFF]);
        }
    }
}

// Variable-length LZW of the GIF standard. The code table is a direct map
// from (prefix code, next index) to the code of that string, 0 meaning
// none (no string can have code 0 as it is a root). Only the rows of codes
// in use are cleared when the table fills, so a clear costs what was used.
// The coded bytes go to the sink in sub-blocks of 255 bytes, each behind
// its length, as they fill.
class LzwCoder {
public:
    explicit LzwCoder(ByteSink& sink) : next_(static_cast<std::size_t>(kMaxCode + 1) * 256, 0), sink_(sink) {}

    void Start(std::uint8_t first)
    {
        Emit(kClearCode);
        current_ = first;
    }

    void Add(const std::uint8_t* indices, int count)
    {
        unsigned current = current_;
        std::uint16_t* next = next_.data();
        for (int i = 0; i < count; ++i) {
            const std::uint8_t index = indices[i];
            std::uint16_t& child = next[current * 256 + index];
            if (child != 0) {
                current = child;
                continue;
            }
            Emit(current);
            child = static_cast<std::uint16_t>(++lastCode_);
            if (lastCode_ >= (1u << codeSize_))
                ++codeSize_;
            if (lastCode_ == kMaxCode) {
                // A full table: start afresh. The clear goes out at 12 bits.
                Emit(kClearCode);
                Reset();
            }
            current = index;
        }
        current_ = current;
    }

    // Ends the stream and writes its last sub-block.
    void Finish()
    {
        Emit(current_);
        Emit(kEndCode);
        if (bitCount_ > 0)
            PutByte(static_cast<std::uint8_t>(bits_));
        if (block_[0] != 0)
            sink_.Write(block_.data(), 1 + std::size_t{block_[0]});
    }

private:
    void Emit(unsigned code)
    {
        bits_ |= std::uint64_t{code} << bitCount_;
        bitCount_ += codeSize_;
        while (bitCount_ >= 8) {
            PutByte(static_cast<std::uint8_t>(bits_));
            bits_ >>= 8;
            bitCount_ -= 8;
        }
    }

    // block_[0] counts the bytes behind it.
    void PutByte(std::uint8_t byte)
    {
        block_[1 + std::size_t{block_[0]}] = byte;
        if (++block_[0] == 255) {
            sink_.Write(block_.data(), block_.size());
            block_[0] = 0;
        }
    }

    void Reset()
    {
        std::memset(next_.data(), 0, 256 * 256 * sizeof(std::uint16_t));
        std::memset(next_.data() + (kEndCode + 1) * 256, 0,
                    (kMaxCode + 1 - (kEndCode + 1)) * 256 * sizeof(std::uint16_t));
        lastCode_ = kEndCode;
        codeSize_ = kMinCodeSize + 1;
    }

    std::vector<std::uint16_t> next_;
    ByteSink& sink_;
    std::array<std::uint8_t, 256> block_{};
    std::uint64_t bits_ = 0;
    int bitCount_ = 0;
    unsigned codeSize_ = kMinCodeSize + 1;
    unsigned lastCode_ = kEndCode;
    unsigned current_ = 0;
};

void PutU16(std::vector<std::uint8_t>& out, unsigned v)
{
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

}  // namespace

std::uint8_t GifPaletteIndex(std::uint8_t red, std::uint8_t green, std::uint8_t blue)
{
    const IndexTables& t = Tables();
    return static_cast<std::uint8_t>(t.red[red] + t.green[green] + t.blue[blue]);
}

void EncodeGif(const QImage& source, ByteSink& sink, RowsAhead* rowsAhead)
{
    if (IsEmptyPicture(source))
        return;
    const QImage picture = InEncoderFormat(source);
    const int width = picture.width();
    const int height = picture.height();
    if (width > 65535 || height > 65535)
        throw CaptureError(QStringLiteral("The picture is too large for a GIF file (at most 65535 pixels a side)"));

    std::vector<std::uint8_t> out;
    out.reserve(13 + 10 + 768 + 1);
    for (const char c : {'G', 'I', 'F', '8', '7', 'a'})
        out.push_back(static_cast<std::uint8_t>(c));
    PutU16(out, static_cast<unsigned>(width));
    PutU16(out, static_cast<unsigned>(height));
    out.push_back(0x77);  // no global table, colour resolution 7, size field 7
    out.push_back(0);  // background index
    out.push_back(0);  // aspect ratio
    out.push_back(0x2C);
    PutU16(out, 0);
    PutU16(out, 0);
    PutU16(out, static_cast<unsigned>(width));
    PutU16(out, static_cast<unsigned>(height));
    out.push_back(0x87);  // local table of 256 entries
    for (unsigned i = 0; i < 256; ++i) {
        const bool inPalette = i < 216;
        out.push_back(static_cast<std::uint8_t>(inPalette ? 51 * (i / 36) : 0));
        out.push_back(static_cast<std::uint8_t>(inPalette ? 51 * ((i / 6) % 6) : 0));
        out.push_back(static_cast<std::uint8_t>(inPalette ? 51 * (i % 6) : 0));
    }
    out.push_back(kMinCodeSize);
    sink.Write(out.data(), out.size());

    LzwCoder lzw(sink);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(width));
    for (int y = 0; y < height; ++y) {
        ThrowIfStopRequested();
        if (rowsAhead && !rowsAhead->WaitForRows(y + 1))
            throw StoppedError();
        RowIndices(picture, y, row.data());
        if (y == 0) {
            lzw.Start(row[0]);
            lzw.Add(row.data() + 1, width - 1);
        } else {
            lzw.Add(row.data(), width);
        }
    }
    lzw.Finish();
    static constexpr std::uint8_t kEnd[2] = {0, 0x3B};  // the empty sub-block, the trailer
    sink.Write(kEnd, sizeof kEnd);
}

QByteArray EncodeGif(const QImage& picture)
{
    ByteArraySink sink;
    EncodeGif(picture, sink);
    return sink.Take();
}
