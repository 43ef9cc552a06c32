#include "base/adler32.h"

#include <algorithm>

#include <zlib.h>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define PIX_ADLER32_SSSE3 1
#endif

namespace {

#ifdef PIX_ADLER32_SSSE3

constexpr std::uint64_t kBase = 65521;
// The most bytes after which the sums, started below kBase, still fit in 32
// bits (zlib's NMAX), in whole blocks of 32.
constexpr std::size_t kBlocksBetweenModulo = 5552 / 32;

std::uint64_t LaneSum(__m128i v)
{
    alignas(16) std::uint32_t lanes[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes), v);
    return std::uint64_t{lanes[0]} + lanes[1] + lanes[2] + lanes[3];
}

// Per block of 32 bytes b0 .. b31: s1 grows by their sum, s2 by 32 times s1
// before the block plus the sum of (32 - i) * bi.
__attribute__((target("ssse3"))) std::uint32_t Adler32Ssse3(std::uint32_t adler, const std::uint8_t* data,
                                                            std::size_t size)
{
    std::uint64_t s1 = adler & 0xFFFF, s2 = adler >> 16;
    const __m128i weightsLow = _mm_setr_epi8(32, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17);
    const __m128i weightsHigh = _mm_setr_epi8(16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1);
    const __m128i ones = _mm_set1_epi16(1);
    const __m128i zero = _mm_setzero_si128();
    while (size >= 32) {
        const std::size_t blocks = std::min(size / 32, kBlocksBetweenModulo);
        // The bytes' sum, the sum of that sum before each block, the weighted sums.
        __m128i sums = zero, sumsBefore = zero, weighted = zero;
        for (std::size_t j = 0; j < blocks; ++j, data += 32) {
            const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data));
            const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16));
            sumsBefore = _mm_add_epi32(sumsBefore, sums);
            sums = _mm_add_epi32(sums, _mm_add_epi32(_mm_sad_epu8(low, zero), _mm_sad_epu8(high, zero)));
            weighted = _mm_add_epi32(weighted, _mm_madd_epi16(_mm_maddubs_epi16(low, weightsLow), ones));
            weighted = _mm_add_epi32(weighted, _mm_madd_epi16(_mm_maddubs_epi16(high, weightsHigh), ones));
        }
        s2 += s1 * 32 * blocks + 32 * LaneSum(sumsBefore) + LaneSum(weighted);
        s1 += LaneSum(sums);
        s1 %= kBase;
        s2 %= kBase;
        size -= blocks * 32;
    }
    for (; size != 0; --size) {
        s1 += *data++;
        s2 += s1;
    }
    return static_cast<std::uint32_t>((s2 % kBase) << 16 | (s1 % kBase));
}

#endif

}  // namespace

std::uint32_t Adler32(std::uint32_t adler, const std::uint8_t* data, std::size_t size)
{
#ifdef PIX_ADLER32_SSSE3
    static const bool ssse3 = __builtin_cpu_supports("ssse3");
    if (ssse3 && data)
        return Adler32Ssse3(adler, data, size);
#endif
    return static_cast<std::uint32_t>(adler32_z(adler, data, size));
}
