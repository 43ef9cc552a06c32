/*
 * Packs a row of 3-byte RGB pixels into 16-bit ones by dropping the low bits of each channel. The
 * public function picks a way once per process: an SSSE3 loop taking eight pixels per step, or a
 * plain loop. The plain loop also finishes the SSSE3 row's tail, so both must give the same bits
 * for the same pixel.
 */
#include "browser/page/rgb565_row.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define PIX_RGB565_SSSE3 1
#endif

namespace {

// Red keeps its top five bits, green six, blue five, cut and not rounded: 255, 128, 7 gives 0xF800
// | 0x0400 | 0 = 0xFC00.
void RgbRowTo565Plain(const unsigned char* rgb, std::uint16_t* out, int width)
{
    for (int x = 0; x < width; ++x, rgb += 3)
        out[x] = static_cast<std::uint16_t>(((rgb[0] & 0xF8) << 8) | ((rgb[1] & 0xFC) << 3) | (rgb[2] >> 3));
}

#ifdef PIX_RGB565_SSSE3

// Reads only the row's own bytes: 16 and 8 of each 24.
__attribute__((target("ssse3"))) void RgbRowTo565Ssse3(const unsigned char* rgb, std::uint16_t* out, int width)
{
    // Each channel of eight pixels into the low bytes of eight 16-bit lanes,
    // from the first 16 bytes and from the last 8.
    const __m128i redFirst = _mm_setr_epi8(0, -1, 3, -1, 6, -1, 9, -1, 12, -1, 15, -1, -1, -1, -1, -1);
    // Indexes here count from byte 16 of the 24: pixel 6 has its red at byte 18, so index 2. A -1
    // writes zero, which lets the two halves be joined with OR.
    const __m128i redLast = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 2, -1, 5, -1);
    const __m128i greenFirst = _mm_setr_epi8(1, -1, 4, -1, 7, -1, 10, -1, 13, -1, -1, -1, -1, -1, -1, -1);
    const __m128i greenLast = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0, -1, 3, -1, 6, -1);
    const __m128i blueFirst = _mm_setr_epi8(2, -1, 5, -1, 8, -1, 11, -1, 14, -1, -1, -1, -1, -1, -1, -1);
    const __m128i blueLast = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 1, -1, 4, -1, 7, -1);
    const __m128i redMask = _mm_set1_epi16(static_cast<short>(0xF800)), greenMask = _mm_set1_epi16(0x07E0);
    int x = 0;
    // A step runs only while eight whole pixels are left, so the 24 bytes it loads stay within the
    // row.
    for (; x + 8 <= width; x += 8, rgb += 24) {
        const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rgb));
        const __m128i last = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(rgb + 16));
        const __m128i r = _mm_or_si128(_mm_shuffle_epi8(first, redFirst), _mm_shuffle_epi8(last, redLast));
        const __m128i g = _mm_or_si128(_mm_shuffle_epi8(first, greenFirst), _mm_shuffle_epi8(last, greenLast));
        const __m128i b = _mm_or_si128(_mm_shuffle_epi8(first, blueFirst), _mm_shuffle_epi8(last, blueLast));
        const __m128i pixels = _mm_or_si128(_mm_or_si128(_mm_and_si128(_mm_slli_epi16(r, 8), redMask),
                                                         _mm_and_si128(_mm_slli_epi16(g, 3), greenMask)),
                                            _mm_srli_epi16(b, 3));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), pixels);
    }
    // The loop has moved rgb on but not out, hence out + x; 0 to 7 pixels remain.
    RgbRowTo565Plain(rgb, out + x, width - x);
}

#endif

}  // namespace

void RgbRowTo565(const unsigned char* rgb, std::uint16_t* out, int width)
{
#ifdef PIX_RGB565_SSSE3
    static const bool ssse3 = __builtin_cpu_supports("ssse3");
    if (ssse3)
        return RgbRowTo565Ssse3(rgb, out, width);
#endif
    RgbRowTo565Plain(rgb, out, width);
}
