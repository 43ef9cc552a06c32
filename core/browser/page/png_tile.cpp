/*
 * Writes one PNG picture into a rectangle of a larger image. PlaceTile checks the rectangle, then
 * tries PlaceEngineTile, which inflates plain 8-bit RGB data, undoes each row's filter and stores
 * the row at once, buffering just two rows. A header of another kind, or a target format other
 * than the two it writes, leads to PlaceDecodedTile, where Qt decodes the whole picture first.
 * Outcome carries that choice, and errors travel back as text, empty on success.
 */
#include "browser/page/png_tile.h"

#include "base/adler32.h"
#include "browser/page/rgb565_row.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// PNG stores its integers with the highest byte first. The casts come before the shifts so that a
// byte of 0x80 or more is not shifted into the sign of an int.
std::uint32_t BigEndian32(const unsigned char* p)
{
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

QString SizeMismatch(int width, int height, const QRect& tile)
{
    return QStringLiteral("The web engine drew %1 x %2 pixels where %3 x %4 were asked for")
        .arg(width)
        .arg(height)
        .arg(tile.width())
        .arg(tile.height());
}

QString Damaged()
{
    return QStringLiteral("The web engine sent a damaged picture");
}

// Owns zlib's inflate state, so that every return from PlaceEngineTile frees it. A copy would end
// the same state twice, hence the deleted copies.
class Inflater {
public:
    Inflater() { ok_ = inflateInit(&stream_) == Z_OK; }
    ~Inflater()
    {
        if (ok_)
            inflateEnd(&stream_);
    }
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;
    bool ok() const { return ok_; }
    z_stream& operator*() { return stream_; }

private:
    // Zeroed because inflateInit reads the allocator fields and the input fields; null allocators
    // select zlib's own.
    z_stream stream_{};
    bool ok_ = false;
};

// Predicts a byte from its left (a), upper (b) and upper-left (c) neighbours, taking the one
// nearest to a + b - c. With 50, 80 and 60 the estimate is 70, the distances are 20, 10 and 10,
// and b wins. Ties must go to a, then b, then c, or the pixels come out differently from what the
// encoder meant.
int Paeth(int a, int b, int c)
{
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc)
        return a;
    return pb <= pc ? b : c;
}

// Undoes a row's filter in place; previous is the row above, already
// unfiltered (zeros for the first row).
bool Unfilter(int filter, unsigned char* row, const unsigned char* previous, size_t bytes)
{
    // Bytes per pixel: the left neighbour of a byte is the same colour of the previous pixel,
    // three bytes back. The loops run upwards because they read neighbours already restored in
    // this row.
    constexpr size_t bpp = 3;
    switch (filter) {
    case 0:
        return true;
    case 1:
        for (size_t i = bpp; i < bytes; ++i)
            row[i] = static_cast<unsigned char>(row[i] + row[i - bpp]);
        return true;
    case 2:
        for (size_t i = 0; i < bytes; ++i)
            row[i] = static_cast<unsigned char>(row[i] + previous[i]);
        return true;
    case 3:
        // The first pixel has no left neighbour, which counts as zero, so only half of the byte
        // above is added.
        for (size_t i = 0; i < bpp; ++i)
            row[i] = static_cast<unsigned char>(row[i] + (previous[i] >> 1));
        for (size_t i = bpp; i < bytes; ++i)
            row[i] = static_cast<unsigned char>(row[i] + ((row[i - bpp] + previous[i]) >> 1));
        return true;
    case 4:
        // With left and upper-left both zero, the Paeth prediction is simply the byte above.
        for (size_t i = 0; i < bpp; ++i)
            row[i] = static_cast<unsigned char>(row[i] + previous[i]);
        for (size_t i = bpp; i < bytes; ++i)
            row[i] = static_cast<unsigned char>(row[i] + Paeth(row[i - bpp], previous[i], previous[i - bpp]));
        return true;
    default:
        return false;
    }
}

// Writes one unfiltered row of the engine's picture into the target's row.
void PlaceRow(const unsigned char* rgb, QImage& target, int y, int x, int width)
{
    // The pointer is advanced in 16-bit pixels here and in bytes below, which is why only that
    // branch multiplies x by 3.
    if (target.format() == QImage::Format_RGB16)
        RgbRowTo565(rgb, reinterpret_cast<std::uint16_t*>(target.scanLine(y)) + x, width);
    else  // Format_RGB888 lies in memory as the PNG's rows do
        std::memcpy(target.scanLine(y) + size_t(x) * 3, rgb, size_t(width) * 3);
}

// NotOurKind is returned only before anything is written to the target, so another decoder can
// start afresh; Failed is final.
enum class Outcome { Placed, NotOurKind, Failed };

// How many rows of a tile are placed between two reports of its progress.
constexpr std::uint32_t kProgressRows = 64;

// The data of a PNG's header (IHDR), of which the first size bytes are
// there; null where png does not begin as a PNG does.
const unsigned char* HeaderOf(const QByteArray& png, size_t size)
{
    const auto* data = reinterpret_cast<const unsigned char*>(png.constData());
    // The 16 bytes are the signature (8), the chunk length (4) and the chunk type (4). Asking for
    // 17 more thus guarantees 33 bytes, asking for 8 guarantees 24.
    if (size_t(png.size()) < 16 + size || std::memcmp(data, kSignature, 8) != 0 || BigEndian32(data + 8) != 13
        || std::memcmp(data + 12, "IHDR", 4) != 0)
        return nullptr;
    return data + 16;
}

Outcome PlaceEngineTile(const QByteArray& png, QImage& target, const QRect& tile, QString& error,
                        const std::function<void(int)>& rowsPlaced)
{
    const auto* data = reinterpret_cast<const unsigned char*>(png.constData());
    const size_t size = size_t(png.size());
    // The header's 13 bytes and its checksum.
    const unsigned char* header = HeaderOf(png, 17);
    if (!header)
        return Outcome::NotOurKind;
    const std::uint32_t width = BigEndian32(header);
    const std::uint32_t height = BigEndian32(header + 4);
    const int depth = header[8], colourType = header[9], interlace = header[12];
    // Only 8-bit RGB without interlacing has three bytes per pixel and rows in order from top to
    // bottom, which the row buffer and Unfilter rely on.
    if (depth != 8 || colourType != 2 || interlace != 0 || header[10] != 0 || header[11] != 0)
        return Outcome::NotOurKind;
    if (width != std::uint32_t(tile.width()) || height != std::uint32_t(tile.height())) {
        // Clamped so that a huge width or height is not shown as a negative number.
        error = SizeMismatch(int(std::min<std::uint32_t>(width, INT32_MAX)),
                             int(std::min<std::uint32_t>(height, INT32_MAX)), tile);
        return Outcome::Failed;
    }

    const size_t rowBytes = size_t(width) * 3;
    // One row with its filter byte, and the row above it.
    std::vector<unsigned char> rows(2 * (rowBytes + 1), 0);
    unsigned char* current = rows.data();
    unsigned char* previous = rows.data() + rowBytes + 1;
    Inflater inflater;
    if (!inflater.ok()) {
        error = QStringLiteral("Out of memory");
        return Outcome::Failed;
    }
    z_stream& stream = *inflater;
    // The stream's checksum is summed here, several times faster than zlib
    // sums it, and compared with the stream's last four bytes.
    inflateValidate(&stream, 0);
    std::uint32_t adler = 1;
    std::uint32_t lastFourIn = 0;
    stream.next_out = current;
    stream.avail_out = uInt(rowBytes + 1);
    std::uint32_t row = 0;
    bool ended = false;
    // Past the last row the stream must only end (its checksum included);
    // any more pixels would mean a damaged picture.
    unsigned char surplus = 0;

    size_t at = 8;
    while (!ended && at + 12 <= size) {
        const std::uint32_t length = BigEndian32(data + at);
        const unsigned char* type = data + at + 4;
        // The loop condition has ensured that at + 12 does not exceed size, so this subtraction
        // cannot wrap. A chunk running past the data ends the loop and is reported as damage
        // below.
        if (length > size - at - 12)
            break;
        if (std::memcmp(type, "IEND", 4) == 0)
            break;
        if (std::memcmp(type, "IDAT", 4) == 0) {
            stream.next_in = const_cast<unsigned char*>(data + at + 8);
            stream.avail_in = length;
            while (stream.avail_in > 0) {
                if (row == height) {
                    stream.next_out = &surplus;
                    stream.avail_out = 1;
                }
                const unsigned char* const in = stream.next_in;
                unsigned char* const out = stream.next_out;
                const int status = inflate(&stream, Z_NO_FLUSH);
                // Summed before Unfilter changes the row in place, because the stream's checksum
                // covers the filtered bytes and the filter byte.
                adler = Adler32(adler, out, size_t(stream.next_out - out));
                // Shifts in at most the last four bytes consumed by this call. Older ones are
                // pushed out, so the value stays right even when the checksum is split between two
                // IDAT chunks.
                for (const unsigned char* p = std::max<const unsigned char*>(in, stream.next_in - 4);
                     p < stream.next_in; ++p)
                    lastFourIn = (lastFourIn << 8) | *p;
                if ((status != Z_OK && status != Z_STREAM_END) || (row == height && stream.avail_out == 0)) {
                    error = Damaged();
                    return Outcome::Failed;
                }
                if (row < height && stream.avail_out == 0) {
                    if (!Unfilter(current[0], current + 1, previous + 1, rowBytes)) {
                        error = Damaged();
                        return Outcome::Failed;
                    }
                    PlaceRow(current + 1, target, tile.y() + int(row), tile.x(), int(width));
                    // The finished row becomes the one above, and the older buffer is overwritten
                    // next.
                    std::swap(current, previous);
                    stream.next_out = current;
                    stream.avail_out = uInt(rowBytes + 1);
                    ++row;
                    // A tile of 150 rows reports 64 and 128; one of 128 rows reports only 64, as
                    // the last row is never announced.
                    if (rowsPlaced && row % kProgressRows == 0 && row < height)
                        rowsPlaced(int(row));
                }
                if (status == Z_STREAM_END) {
                    ended = true;
                    break;
                }
            }
        }
        // Steps over length, type, data and checksum: the 13-byte header chunk at 8 leads to 33.
        at += 12 + size_t(length);
    }
    if (!ended || row < height || lastFourIn != adler) {
        error = Damaged();
        return Outcome::Failed;
    }
    return Outcome::Placed;
}

// Any other picture: read by Qt, converted, and copied row by row.
QString PlaceDecodedTile(const QByteArray& png, QImage& target, const QRect& tile)
{
    // Data Qt cannot read gives a null image, whose 0 x 0 size then fails the comparison for a
    // non-empty tile.
    QImage picture = QImage::fromData(png, "PNG");
    if (picture.size() != tile.size())
        return SizeMismatch(picture.width(), picture.height(), tile);
    picture = std::move(picture).convertToFormat(target.format());
    // Only the tile's own pixels are copied, without the padding of a scan line. At 16 bits per
    // pixel, x = 10 gives an offset of 20 bytes.
    const qsizetype rowBytes = qsizetype(tile.width()) * target.depth() / 8;
    const qsizetype offset = qsizetype(tile.x()) * target.depth() / 8;
    for (int row = 0; row < tile.height(); ++row)
        std::memcpy(target.scanLine(tile.y() + row) + offset, picture.constScanLine(row), size_t(rowBytes));
    return {};
}

}  // namespace

// Reads just the header, so it answers without inflating any pixels; data that does not begin as a
// PNG gives false.
bool PngHasSize(const QByteArray& png, QSize size)
{
    const unsigned char* header = HeaderOf(png, 8);
    return header && BigEndian32(header) == std::uint32_t(size.width())
           && BigEndian32(header + 4) == std::uint32_t(size.height());
}

QString PlaceTile(const QByteArray& png, QImage& target, const QRect& tile,
                  const std::function<void(int rows)>& rowsPlaced)
{
    // Must come first: the row writes further down do no bounds checks of their own.
    if (!target.rect().contains(tile))
        return QStringLiteral("The tile lies outside the picture");
    if (target.format() == QImage::Format_RGB16 || target.format() == QImage::Format_RGB888) {
        QString error;
        switch (PlaceEngineTile(png, target, tile, error, rowsPlaced)) {
        case Outcome::Placed:
            return {};
        case Outcome::Failed:
            return error;
        case Outcome::NotOurKind:
            break;
        }
    }
    return PlaceDecodedTile(png, target, tile);
}
