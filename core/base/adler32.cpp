#include "base/adler32.h"

#include <zlib.h>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define PIX_ADLER_AVX2 1
#endif

namespace {

constexpr std::uint32_t kBase = 65521;
// The most bytes whose sums cannot overflow 32 bits before they are reduced
// (zlib's NMAX), cut to whole 32-byte blocks.
constexpr std::size_t kRun = 5552 / 32 * 32;

std::uint32_t Scalar(std::uint32_t adler, const std::uint8_t* data, std::size_t size)
{
    return static_cast<std::uint32_t>(adler32_z(adler, data, size));
}

#ifdef PIX_ADLER_AVX2
__attribute__((target("avx2"))) std::uint32_t SumLanes(__m256i v)
{
    __m128i sum = _mm_add_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
    sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, 0x4E));
    sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, 0xB1));
    return static_cast<std::uint32_t>(_mm_cvtsi128_si32(sum));
}

// Per 32-byte block: s1 gains the bytes' sum; s2 gains 32 times s1 before
// the block plus each byte weighted by how many of the block's bytes from it
// on (32 for the first, 1 for the last).
__attribute__((target("avx2"))) std::uint32_t Avx2(std::uint32_t adler, const std::uint8_t* data, std::size_t size)
{
    std::uint32_t s1 = adler & 0xFFFF;
    std::uint32_t s2 = adler >> 16;
    const __m256i weights = _mm256_setr_epi8(32, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17, 16, 15, 14,
                                             13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1);
    const __m256i ones = _mm256_set1_epi16(1);
    const __m256i zero = _mm256_setzero_si256();
    while (size >= 32) {
        std::size_t run = size < kRun ? size / 32 * 32 : kRun;
        size -= run;
        __m256i sum1 = _mm256_zextsi128_si256(_mm_cvtsi32_si128(static_cast<int>(s1)));
        __m256i sum2 = _mm256_zextsi128_si256(_mm_cvtsi32_si128(static_cast<int>(s2)));
        __m256i before = zero;  // the sum of s1 before each block
        for (; run != 0; run -= 32, data += 32) {
            const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data));
            before = _mm256_add_epi32(before, sum1);
            sum1 = _mm256_add_epi32(sum1, _mm256_sad_epu8(bytes, zero));
            sum2 = _mm256_add_epi32(sum2, _mm256_madd_epi16(_mm256_maddubs_epi16(bytes, weights), ones));
        }
        sum2 = _mm256_add_epi32(sum2, _mm256_slli_epi32(before, 5));
        s1 = SumLanes(sum1) % kBase;
        s2 = SumLanes(sum2) % kBase;
    }
    return Scalar(s1 | (s2 << 16), data, size);
}

bool HasAvx2()
{
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}
#endif

}  // namespace

std::uint32_t Adler32(std::uint32_t adler, const std::uint8_t* data, std::size_t size)
{
#ifdef PIX_ADLER_AVX2
    if (size >= 64 && HasAvx2())
        return Avx2(adler, data, size);
#endif
    return Scalar(adler, data, size);
}
