/*
 * Turns a picture into an enhanced or a Windows metafile whose only drawing is one bitmap record.
 * EncodeEmf and EncodeWmf take the same course: bring the picture to a format the row converters
 * read, work out the sizes and throw if a field cannot hold them, write everything up to the
 * bitmap from a stack buffer, stream the bitmap through WriteDib, then write the end record. The
 * sink is written front to back, so the size fields are filled from DibSize before the bitmap is
 * made, and DibSize and WriteDib have to agree to the byte.
 */
#include "encoders/metafile_encoder.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "base/capture_error.h"
#include "base/stop_request.h"
#include "encoders/picture_pixels.h"

namespace {

constexpr std::uint32_t kSrcCopy = 0x00CC0020;
constexpr std::uint32_t kColorOnColor = 3;
constexpr std::uint32_t kHalftone = 4;
constexpr std::uint32_t kDibHeaderSize = 40;

// The mode matters when a player scales the picture: halftoning for a display of at most 8 bits a
// pixel, dropping surplus rows and columns for a deeper one. It has to be recorded ahead of the
// bitmap, as it governs the transfers after it.
std::uint32_t StretchMode(const TReferenceDisplay& display)
{
    return display.bitsPerPixel <= 8 ? kHalftone : kColorOnColor;
}

// Rounds a 24-bit row up to a multiple of four bytes, as a DIB requires: a width of 5 has 15 bytes
// of pixels, (120 + 31) / 32 gives 4 double words, so the row takes 16. The product is 64-bit so
// that a very wide picture cannot overflow int.
qint64 DibRowSize(int width)
{
    return (qint64{width} * 24 + 31) / 32 * 4;
}

qint64 DibSize(const QImage& picture)
{
    return kDibHeaderSize + DibRowSize(picture.width()) * picture.height();
}

// A BITMAPINFOHEADER and the pixels, 24 bits, rows bottom-up, a row at a
// time.
void WriteDib(const QImage& picture, ByteSink& sink)
{
    const int width = picture.width();
    const int height = picture.height();
    const qint64 rowSize = DibRowSize(width);
    std::uint8_t header[kDibHeaderSize] = {};
    PutU32(header, kDibHeaderSize);
    PutU32(header + 4, static_cast<std::uint32_t>(width));
    // A positive height declares the rows bottom-up, which the loop below has to match or the
    // picture appears upside down.
    PutU32(header + 8, static_cast<std::uint32_t>(height));
    PutU16(header + 12, 1);
    PutU16(header + 14, 24);
    // Fits 32 bits because both callers check sizes first; at the Windows metafile's limit of
    // 32767 a side it is 98304 x 32767 = 3221127168.
    PutU32(header + 20, static_cast<std::uint32_t>(rowSize * height));
    sink.Write(header, sizeof header);
    // The padding stays zero; each row overwrites its pixels.
    std::vector<std::uint8_t> row(static_cast<std::size_t>(rowSize), 0);
    for (int y = height - 1; y >= 0; --y) {
        // A stop raised here leaves the sink with the header and the rows written so far, so the
        // output is then incomplete.
        ThrowIfStopRequested();
        RowToBgr888(picture, y, row.data());
        sink.Write(row.data(), row.size());
    }
}

void PutRect(std::uint8_t* p, qint64 left, qint64 top, qint64 right, qint64 bottom)
{
    PutU32(p, static_cast<std::uint32_t>(left));
    PutU32(p + 4, static_cast<std::uint32_t>(top));
    PutU32(p + 8, static_cast<std::uint32_t>(right));
    PutU32(p + 12, static_cast<std::uint32_t>(bottom));
}

}  // namespace

// Each axis uses its own scale, so pixels need not be square. With a display 1920 pixels and 508
// mm wide, a 96-pixel picture gives 96 x 100 x 508 / 1920 = 2540, one inch. The display's pixel
// counts are divisors and must not be zero.
TMetafileFrame MetafileFrame(const QImage& picture, const TReferenceDisplay& display)
{
    return {std::llround(picture.width() * 100.0 * display.widthMillimetres / display.widthPixels),
            std::llround(picture.height() * 100.0 * display.heightMillimetres / display.heightPixels)};
}

void EncodeEmf(const QImage& source, const TReferenceDisplay& display, ByteSink& sink)
{
    if (IsEmptyPicture(source))
        return;
    const QImage picture = InEncoderFormat(source);
    const int width = picture.width();
    const int height = picture.height();
    const TMetafileFrame frame = MetafileFrame(picture, display);

    constexpr qint64 kHeaderSize = 108;
    constexpr qint64 kStretchModeSize = 12;
    constexpr qint64 kStretchFixedSize = 80;
    constexpr qint64 kEofSize = 20;
    const qint64 dibSize = DibSize(picture);
    const qint64 total = kHeaderSize + kStretchModeSize + kStretchFixedSize + dibSize + kEofSize;
    // The file size is stored in an unsigned 32-bit field and the frame in signed ones. Checking
    // here, ahead of the first write, keeps the casts below from truncating.
    if (total > std::numeric_limits<std::uint32_t>::max() || frame.width > std::numeric_limits<std::int32_t>::max()
        || frame.height > std::numeric_limits<std::int32_t>::max())
        throw CaptureError(QStringLiteral("The picture is too large for an enhanced metafile"));

    // Everything before the bitmap's pixels, then the pixels, then the end.
    std::uint8_t out[kHeaderSize + kStretchModeSize + kStretchFixedSize] = {};

    // EMR_HEADER with both header extensions and no description.
    PutU32(out, 1);
    PutU32(out + 4, kHeaderSize);
    // These bounds are in pixels and include their last row and column, hence the - 1: a 1 x 1
    // picture has 0, 0, 0, 0.
    PutRect(out + 8, 0, 0, width - 1, height - 1);
    PutRect(out + 24, 0, 0, frame.width, frame.height);
    PutU32(out + 40, 0x464D4520);  // " EMF"
    PutU32(out + 44, 0x00010000);
    PutU32(out + 48, static_cast<std::uint32_t>(total));
    // The header itself, the stretch mode, the bitmap and the end record; a record added below
    // must be counted here and in total.
    PutU32(out + 52, 4);  // records
    PutU16(out + 56, 1);  // handles: the reserved index 0 only
    PutU32(out + 72, static_cast<std::uint32_t>(display.widthPixels));
    PutU32(out + 76, static_cast<std::uint32_t>(display.heightPixels));
    PutU32(out + 80, static_cast<std::uint32_t>(std::lround(display.widthMillimetres)));
    PutU32(out + 84, static_cast<std::uint32_t>(std::lround(display.heightMillimetres)));
    // The same size again in micrometres, which keeps the fraction the whole millimetres above
    // lose: 508.5 mm is 509 there and 508500 here.
    PutU32(out + 100, static_cast<std::uint32_t>(std::lround(display.widthMillimetres * 1000)));
    PutU32(out + 104, static_cast<std::uint32_t>(std::lround(display.heightMillimetres * 1000)));
    std::uint8_t* p = out + kHeaderSize;

    // EMR_SETSTRETCHBLTMODE
    PutU32(p, 21);
    PutU32(p + 4, kStretchModeSize);
    PutU32(p + 8, StretchMode(display));
    p += kStretchModeSize;

    // EMR_STRETCHDIBITS of the whole picture onto (0, 0, width, height).
    PutU32(p, 81);
    // The record's size covers the bitmap that WriteDib sends separately. It stays a multiple of
    // four, as the format requires, because the DIB's rows are padded.
    PutU32(p + 4, static_cast<std::uint32_t>(kStretchFixedSize + dibSize));
    PutRect(p + 8, 0, 0, width - 1, height - 1);
    // Bytes 24 to 39, the destination and source origins, stay zero from the buffer's
    // initialisation.
    PutU32(p + 40, static_cast<std::uint32_t>(width));  // source width
    PutU32(p + 44, static_cast<std::uint32_t>(height));  // source height
    PutU32(p + 48, kStretchFixedSize);  // bitmap header offset
    PutU32(p + 52, kDibHeaderSize);
    PutU32(p + 56, kStretchFixedSize + kDibHeaderSize);  // bits offset
    PutU32(p + 60, static_cast<std::uint32_t>(dibSize - kDibHeaderSize));
    PutU32(p + 64, 0);  // DIB_RGB_COLORS
    PutU32(p + 68, kSrcCopy);
    PutU32(p + 72, static_cast<std::uint32_t>(width));
    PutU32(p + 76, static_cast<std::uint32_t>(height));
    sink.Write(out, sizeof out);
    WriteDib(picture, sink);

    // EMR_EOF without a palette.
    std::uint8_t eof[kEofSize] = {};
    PutU32(eof, 14);
    PutU32(eof + 4, kEofSize);
    PutU32(eof + 8, 0);
    PutU32(eof + 12, 16);
    // The record's size is repeated as its last field, so that a reader can find the record's
    // start from the end of the file.
    PutU32(eof + 16, kEofSize);
    sink.Write(eof, sizeof eof);
}

QByteArray EncodeEmf(const QImage& picture, const TReferenceDisplay& display)
{
    ByteArraySink sink;
    EncodeEmf(picture, display, sink);
    return sink.Take();
}

void EncodeWmf(const QImage& source, const TReferenceDisplay& display, ByteSink& sink)
{
    if (IsEmptyPicture(source))
        return;
    const QImage picture = InEncoderFormat(source);
    const int width = picture.width();
    const int height = picture.height();
    const TMetafileFrame frame = MetafileFrame(picture, display);
    // From hundredths of a millimetre to 96ths of an inch, 2540 hundredths to the inch: a frame of
    // 2540 gives 96.
    const qint64 boxRight = std::llround(static_cast<double>(frame.width) * 96.0 / 2540);
    const qint64 boxBottom = std::llround(static_cast<double>(frame.height) * 96.0 / 2540);
    constexpr qint64 kMaxCoordinate = std::numeric_limits<std::int16_t>::max();
    // The box is tested apart from the pixels because the display's density can make it larger:
    // 20000 pixels at 48 dots per inch become 40000 units, too many for a signed 16-bit field.
    if (width > kMaxCoordinate || height > kMaxCoordinate || boxRight > kMaxCoordinate || boxBottom > kMaxCoordinate)
        throw CaptureError(
            QStringLiteral("The picture is too large for a Windows metafile (at most 32767 pixels a side)"));

    constexpr qint64 kPlaceableSize = 22;
    constexpr qint64 kHeaderSize = 18;
    // Records: map mode, window origin, window extent, stretch mode, the
    // bitmap, end; sizes in bytes.
    constexpr qint64 kMapModeSize = 8, kOriginSize = 10, kExtentSize = 10, kStretchModeSize = 8;
    constexpr qint64 kStretchFixedSize = 28, kEofSize = 6;
    const qint64 dibSize = DibSize(picture);
    const qint64 bitmapRecordSize = kStretchFixedSize + dibSize;
    // The 22-byte placeable header is left out, as it is not part of the metafile's own size.
    // Every term is even, so halving to 16-bit words is exact: a 1 x 1 picture makes 132 bytes, 66
    // words.
    const qint64 metafileSize = kHeaderSize + kMapModeSize + kOriginSize + kExtentSize + kStretchModeSize
                                + bitmapRecordSize + kEofSize;
    if (metafileSize / 2 > std::numeric_limits<std::uint32_t>::max())
        throw CaptureError(QStringLiteral("The picture is too large for a Windows metafile"));

    // Everything before the bitmap's pixels, then the pixels, then the end.
    std::uint8_t out[kPlaceableSize + kHeaderSize + kMapModeSize + kOriginSize + kExtentSize + kStretchModeSize
                     + kStretchFixedSize] = {};

    // Placeable header; its checksum is the XOR of the ten words before it.
    PutU32(out, 0x9AC6CDD7);
    PutU16(out + 10, static_cast<std::uint32_t>(boxRight));
    PutU16(out + 12, static_cast<std::uint32_t>(boxBottom));
    PutU16(out + 14, 96);
    std::uint16_t checksum = 0;
    // Runs after the box and the resolution are stored, since it reads them back from the buffer,
    // low byte first.
    for (int i = 0; i < 20; i += 2)
        checksum ^= static_cast<std::uint16_t>(out[i] | (out[i + 1] << 8));
    PutU16(out + 20, checksum);

    std::uint8_t* p = out + kPlaceableSize;
    PutU16(p, 1);  // in memory
    PutU16(p + 2, 9);  // header words
    PutU16(p + 4, 0x0300);
    PutU32(p + 6, static_cast<std::uint32_t>(metafileSize / 2));
    PutU16(p + 10, 0);  // objects
    // The size of the largest record, in words. The bitmap's is at least 28 + 40 + 4 = 72 bytes,
    // more than any other record here.
    PutU32(p + 12, static_cast<std::uint32_t>(bitmapRecordSize / 2));
    p += kHeaderSize;

    // Every record: size in words, function, then its parameters (in
    // reverse order of the GDI call's arguments).
    PutU32(p, kMapModeSize / 2);
    PutU16(p + 4, 0x0103);  // META_SETMAPMODE
    PutU16(p + 6, 8);  // MM_ANISOTROPIC
    p += kMapModeSize;
    PutU32(p, kOriginSize / 2);
    PutU16(p + 4, 0x020B);  // META_SETWINDOWORG y, x
    p += kOriginSize;
    PutU32(p, kExtentSize / 2);
    PutU16(p + 4, 0x020C);  // META_SETWINDOWEXT y, x
    // An extent equal to the pixel size makes one logical unit one pixel, so the bitmap record can
    // give its destination in pixels while the player picks the final size.
    PutU16(p + 6, static_cast<std::uint32_t>(height));
    PutU16(p + 8, static_cast<std::uint32_t>(width));
    p += kExtentSize;
    PutU32(p, kStretchModeSize / 2);
    PutU16(p + 4, 0x0107);  // META_SETSTRETCHBLTMODE
    PutU16(p + 6, StretchMode(display));
    p += kStretchModeSize;
    PutU32(p, static_cast<std::uint32_t>(bitmapRecordSize / 2));
    PutU16(p + 4, 0x0F43);  // META_STRETCHDIB
    PutU32(p + 6, kSrcCopy);
    PutU16(p + 10, 0);  // DIB_RGB_COLORS
    PutU16(p + 12, static_cast<std::uint32_t>(height));  // source height, width, y, x
    PutU16(p + 14, static_cast<std::uint32_t>(width));
    PutU16(p + 20, static_cast<std::uint32_t>(height));  // destination height, width, y, x
    PutU16(p + 22, static_cast<std::uint32_t>(width));
    sink.Write(out, sizeof out);
    WriteDib(picture, sink);
    std::uint8_t eof[kEofSize] = {};
    PutU32(eof, kEofSize / 2);
    PutU16(eof + 4, 0x0000);  // META_EOF
    sink.Write(eof, sizeof eof);
}

QByteArray EncodeWmf(const QImage& picture, const TReferenceDisplay& display)
{
    ByteArraySink sink;
    EncodeWmf(picture, display, sink);
    return sink.Take();
}
