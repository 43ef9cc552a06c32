/*
 * Turns a row of 5-6-5 pixels into 8-bit RGB differences by one of two routes, chosen by what the
 * processor supports. The plain route widens and subtracts pixel by pixel, carrying the previous
 * pixel along. The SSSE3 route widens the whole row into out first and then subtracts in place.
 * Nothing is carried from one row to the next.
 */
#include "encoders/sub_filtered_rgb16.h"

#include <cstddef>

#include "encoders/picture_pixels.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define PIX_SUB_FILTER_SSSE3 1
#endif

namespace {

void PutSubFilteredPlain(const std::uint16_t* row, int width, std::uint8_t* out)
{
    const ChannelWidening& w = Widening();
    std::uint8_t pr = 0, pg = 0, pb = 0;
    for (int x = 0; x < width; ++x) {
        const std::uint16_t p = row[x];
        const std::uint8_t r = w.from5[p >> 11], g = w.from6[(p >> 5) & 0x3F], b = w.from5[p & 0x1F];
        // Differences wrap modulo 256: 10 after 250 is stored as 16, and a reader adding 250 gets
        // 10 back.
        out[0] = static_cast<std::uint8_t>(r - pr);
        out[1] = static_cast<std::uint8_t>(g - pg);
        out[2] = static_cast<std::uint8_t>(b - pb);
        pr = r, pg = g, pb = b;
        out += 3;
    }
}

#ifdef PIX_SUB_FILTER_SSSE3

// Widens the row into out first (the row stays in the first level cache),
// then filters it in place from its end, where each byte still has its
// unfiltered left neighbour.
__attribute__((target("ssse3"))) void PutSubFilteredSsse3(const std::uint16_t* row, int width, std::uint8_t* out)
{
    const __m128i five = _mm_set1_epi16(0x1F), six = _mm_set1_epi16(0x3F);
    // From the eight reds and eight greens (one vector) and the eight blues
    // (another), the first 16 bytes of R G B R G B ..., then the last 8.
    const __m128i redGreenFirst = _mm_setr_epi8(0, 8, -1, 1, 9, -1, 2, 10, -1, 3, 11, -1, 4, 12, -1, 5);
    // An index of -1 makes the shuffle write zero, so each vector leaves gaps for the other and OR
    // joins them.
    const __m128i blueFirst = _mm_setr_epi8(-1, -1, 0, -1, -1, 1, -1, -1, 2, -1, -1, 3, -1, -1, 4, -1);
    // The first 16 bytes end with the sixth pixel's red (index 5), so these begin with its green,
    // index 8 + 5 = 13.
    const __m128i redGreenLast = _mm_setr_epi8(13, -1, 6, 14, -1, 7, 15, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m128i blueLast = _mm_setr_epi8(-1, 5, -1, -1, 6, -1, -1, 7, -1, -1, -1, -1, -1, -1, -1, -1);
    int x = 0;
    std::uint8_t* rgb = out;
    for (; x + 8 <= width; x += 8, rgb += 24) {
        const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
        const __m128i r = _mm_srli_epi16(p, 11);
        const __m128i g = _mm_and_si128(_mm_srli_epi16(p, 5), six);
        const __m128i b = _mm_and_si128(p, five);
        // The top bits are repeated below: 31 gives 248 | 7 = 255, and 16 gives 128 | 4 = 132.
        const __m128i r8 = _mm_or_si128(_mm_slli_epi16(r, 3), _mm_srli_epi16(r, 2));
        const __m128i g8 = _mm_or_si128(_mm_slli_epi16(g, 2), _mm_srli_epi16(g, 4));
        const __m128i b8 = _mm_or_si128(_mm_slli_epi16(b, 3), _mm_srli_epi16(b, 2));
        const __m128i redGreen = _mm_packus_epi16(r8, g8);
        const __m128i blue = _mm_packus_epi16(b8, b8);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(rgb),
                         _mm_or_si128(_mm_shuffle_epi8(redGreen, redGreenFirst), _mm_shuffle_epi8(blue, blueFirst)));
        // Only 8 bytes are stored; a full store would run past out when these are the row's last
        // pixels.
        _mm_storel_epi64(reinterpret_cast<__m128i*>(rgb + 16),
                         _mm_or_si128(_mm_shuffle_epi8(redGreen, redGreenLast), _mm_shuffle_epi8(blue, blueLast)));
    }
    const ChannelWidening& w = Widening();
    for (; x < width; ++x, rgb += 3) {
        const std::uint16_t p = row[x];
        rgb[0] = w.from5[p >> 11], rgb[1] = w.from6[(p >> 5) & 0x3F], rgb[2] = w.from5[p & 0x1F];
    }

    const std::size_t bytes = static_cast<std::size_t>(width) * 3;
    std::size_t filtered = bytes;  // bytes from here on are filtered
    // A block's left neighbours start 3 bytes before it, hence 19. Of 24 bytes, one block takes 8
    // to 23 and the byte loop takes 7 down to 3.
    while (filtered >= 16 + 3) {
        filtered -= 16;
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out + filtered));
        const __m128i left = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out + filtered - 3));
        // Stored only after both loads, because the two ranges overlap by 13 bytes.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + filtered), _mm_sub_epi8(v, left));
    }
    // The first pixel has no left neighbour and keeps its plain value.
    while (filtered > 3) {
        --filtered;
        out[filtered] = static_cast<std::uint8_t>(out[filtered] - out[filtered - 3]);
    }
}

#endif

}  // namespace

void PutSubFilteredRgb16(const std::uint16_t* row, int width, std::uint8_t* out)
{
#ifdef PIX_SUB_FILTER_SSSE3
    static const bool ssse3 = __builtin_cpu_supports("ssse3");
    if (ssse3)
        return PutSubFilteredSsse3(row, width, out);
#endif
    PutSubFilteredPlain(row, width, out);
}
