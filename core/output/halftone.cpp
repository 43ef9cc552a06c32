#include "output/halftone.h"

#include <array>
#include <cstdint>
#include <vector>

#include "base/stop_request.h"

namespace {

// Weights of one side are fixed-point fractions of kOne that sum to kOne for
// every target pixel, so a uniform area keeps its colour exactly.
constexpr std::uint32_t kOneShift = 16;
constexpr std::uint32_t kOne = 1u << kOneShift;

// For every target index, the source indices [first, first + count) and their
// weights (at offset in weights).
struct Taps {
    std::vector<int> first;
    std::vector<int> count;
    std::vector<std::size_t> offset;
    std::vector<std::uint32_t> weights;
};

// Box filter: source pixel i covers [i*dst, (i+1)*dst), target pixel t covers
// [t*src, (t+1)*src) on a common scale; the weight is the overlap.
Taps AreaTaps(int src, int dst)
{
    Taps taps;
    taps.first.resize(dst);
    taps.count.resize(dst);
    taps.offset.resize(dst);
    taps.weights.reserve(std::size_t(src) + std::size_t(dst));
    const std::int64_t s = src;
    const std::int64_t d = dst;
    for (std::int64_t t = 0; t < d; ++t) {
        const std::int64_t begin = t * s;
        const std::int64_t end = begin + s;
        const std::int64_t i0 = begin / d;
        const std::int64_t i1 = (end - 1) / d;
        taps.first[t] = int(i0);
        taps.count[t] = int(i1 - i0 + 1);
        taps.offset[t] = taps.weights.size();
        // Cumulative rounding: the weights sum to kOne exactly and none is
        // favoured, so the filter stays symmetric.
        std::int64_t covered = 0;
        std::uint32_t given = 0;
        for (std::int64_t i = i0; i <= i1; ++i) {
            const std::int64_t lo = std::max(i * d, begin);
            const std::int64_t hi = std::min((i + 1) * d, end);
            covered += hi - lo;
            const auto upTo = std::uint32_t((covered * kOne * 2 + s) / (2 * s));
            taps.weights.push_back(upTo - given);
            given = upTo;
        }
    }
    return taps;
}

// Linear interpolation between the two source pixels nearest to the target
// pixel's centre, ((2t+1)*src - dst) / (2*dst) in source pixels.
Taps LinearTaps(int src, int dst)
{
    Taps taps;
    taps.first.resize(dst);
    taps.count.resize(dst);
    taps.offset.resize(dst);
    taps.weights.reserve(std::size_t(dst) * 2);
    const std::int64_t s = src;
    const std::int64_t d = dst;
    for (std::int64_t t = 0; t < d; ++t) {
        taps.offset[t] = taps.weights.size();
        const std::int64_t position = (2 * t + 1) * s - d;  // in 1/(2d) source pixels
        const std::int64_t i0 = position < 0 ? 0 : position / (2 * d);
        const std::int64_t fraction = position < 0 ? 0 : position % (2 * d);
        if (i0 >= s - 1 || fraction == 0) {
            taps.first[t] = int(std::min(i0, s - 1));
            taps.count[t] = 1;
            taps.weights.push_back(kOne);
            continue;
        }
        const auto second = std::uint32_t((fraction * kOne * 2 + 2 * d) / (4 * d));
        taps.first[t] = int(i0);
        taps.count[t] = 2;
        taps.weights.push_back(kOne - second);
        taps.weights.push_back(second);
    }
    return taps;
}

Taps TapsFor(int src, int dst)
{
    return dst <= src ? AreaTaps(src, dst) : LinearTaps(src, dst);
}

// 5- and 6-bit channels widened to 8 bits by repeating their top bits, so
// that full intensity stays 255 and black stays 0.
struct Widen565 {
    std::array<std::uint8_t, 32> five{};
    std::array<std::uint8_t, 64> six{};
    Widen565()
    {
        for (unsigned v = 0; v < 32; ++v)
            five[v] = std::uint8_t((v << 3) | (v >> 2));
        for (unsigned v = 0; v < 64; ++v)
            six[v] = std::uint8_t((v << 2) | (v >> 4));
    }
};

// One source row filtered along x: three 16-bit channels (8 bits of colour
// and 8 of fraction) per target pixel.
class RowFilter {
public:
    RowFilter(const QImage& source, const Taps& xTaps, int targetWidth)
        : source_(source),
          xTaps_(xTaps),
          width_(targetWidth)
    {
        for (auto& slot : slots_)
            slot.values.resize(std::size_t(targetWidth) * 3);
    }

    // Rows are asked for in rising order; the two most recent are kept, which
    // is all that neighbouring target rows ever share.
    const std::uint16_t* Row(int y)
    {
        for (auto& slot : slots_)
            if (slot.row == y)
                return slot.values.data();
        Slot& slot = slots_[0].row < slots_[1].row ? slots_[0] : slots_[1];
        slot.row = y;
        if (source_.format() == QImage::Format_RGB16)
            Filter565(reinterpret_cast<const std::uint16_t*>(source_.constScanLine(y)), slot.values.data());
        else if (source_.format() == QImage::Format_RGB888)
            Filter888(source_.constScanLine(y), slot.values.data());
        else
            Filter32(reinterpret_cast<const QRgb*>(source_.constScanLine(y)), slot.values.data());
        return slot.values.data();
    }

private:
    struct Slot {
        int row = -1;
        std::vector<std::uint16_t> values;
    };

    static std::uint16_t Scaled(std::uint32_t sum) { return std::uint16_t((sum + 128) >> 8); }

    void Filter565(const std::uint16_t* in, std::uint16_t* out) const
    {
        static const Widen565 widen;
        for (int x = 0; x < width_; ++x) {
            const std::uint16_t* pixel = in + xTaps_.first[x];
            const std::uint32_t* weight = xTaps_.weights.data() + xTaps_.offset[x];
            const int count = xTaps_.count[x];
            std::uint32_t r = 0, g = 0, b = 0;
            for (int k = 0; k < count; ++k) {
                const std::uint32_t p = pixel[k];
                r += weight[k] * widen.five[p >> 11];
                g += weight[k] * widen.six[(p >> 5) & 0x3F];
                b += weight[k] * widen.five[p & 0x1F];
            }
            out[3 * x] = Scaled(r);
            out[3 * x + 1] = Scaled(g);
            out[3 * x + 2] = Scaled(b);
        }
    }

    void Filter888(const std::uint8_t* in, std::uint16_t* out) const
    {
        for (int x = 0; x < width_; ++x) {
            const std::uint8_t* pixel = in + std::size_t(xTaps_.first[x]) * 3;
            const std::uint32_t* weight = xTaps_.weights.data() + xTaps_.offset[x];
            const int count = xTaps_.count[x];
            std::uint32_t r = 0, g = 0, b = 0;
            for (int k = 0; k < count; ++k, pixel += 3) {
                r += weight[k] * pixel[0];
                g += weight[k] * pixel[1];
                b += weight[k] * pixel[2];
            }
            out[3 * x] = Scaled(r);
            out[3 * x + 1] = Scaled(g);
            out[3 * x + 2] = Scaled(b);
        }
    }

    void Filter32(const QRgb* in, std::uint16_t* out) const
    {
        for (int x = 0; x < width_; ++x) {
            const QRgb* pixel = in + xTaps_.first[x];
            const std::uint32_t* weight = xTaps_.weights.data() + xTaps_.offset[x];
            const int count = xTaps_.count[x];
            std::uint32_t r = 0, g = 0, b = 0;
            for (int k = 0; k < count; ++k) {
                r += weight[k] * std::uint32_t(qRed(pixel[k]));
                g += weight[k] * std::uint32_t(qGreen(pixel[k]));
                b += weight[k] * std::uint32_t(qBlue(pixel[k]));
            }
            out[3 * x] = Scaled(r);
            out[3 * x + 1] = Scaled(g);
            out[3 * x + 2] = Scaled(b);
        }
    }

    const QImage& source_;
    const Taps& xTaps_;
    int width_;
    std::array<Slot, 2> slots_;
};

}  // namespace

void HalftoneStretch(const QImage& source, QImage& target)
{
    Q_ASSERT(target.format() == QImage::Format_RGB32);
    if (source.isNull() || target.isNull())
        return;
    QImage converted;
    const QImage* input = &source;
    if (source.format() != QImage::Format_RGB16 && source.format() != QImage::Format_RGB888
        && source.format() != QImage::Format_RGB32 && source.format() != QImage::Format_ARGB32) {
        converted = source.convertToFormat(QImage::Format_RGB32);
        input = &converted;
    }

    const int width = target.width();
    const int height = target.height();
    const Taps xTaps = TapsFor(input->width(), width);
    const Taps yTaps = TapsFor(input->height(), height);
    RowFilter rows(*input, xTaps, width);

    // Each sum is at most 255*256 * kOne, which fits in 32 bits.
    std::vector<std::uint32_t> sums(std::size_t(width) * 3);
    for (int y = 0; y < height; ++y) {
        std::fill(sums.begin(), sums.end(), 0u);
        const std::uint32_t* weight = yTaps.weights.data() + yTaps.offset[y];
        for (int k = 0; k < yTaps.count[y]; ++k) {
            ThrowIfStopRequested();
            const std::uint16_t* row = rows.Row(yTaps.first[y] + k);
            const std::uint32_t w = weight[k];
            for (std::size_t i = 0; i < sums.size(); ++i)
                sums[i] += w * row[i];
        }
        auto* out = reinterpret_cast<QRgb*>(target.scanLine(y));
        constexpr std::uint32_t half = 1u << (kOneShift + 7);
        for (int x = 0; x < width; ++x) {
            const std::uint32_t r = (sums[3 * x] + half) >> (kOneShift + 8);
            const std::uint32_t g = (sums[3 * x + 1] + half) >> (kOneShift + 8);
            const std::uint32_t b = (sums[3 * x + 2] + half) >> (kOneShift + 8);
            out[x] = 0xFF000000u | (r << 16) | (g << 8) | b;
        }
    }
}
