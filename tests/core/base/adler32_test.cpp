#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include <zlib.h>

#include "base/adler32.h"

namespace {

// The checksum equals zlib's for lengths on both sides of the 32-byte
// blocks and of the span between two reductions (5552 bytes), for bytes
// that make the sums largest (all 255), and when a checksum is carried on
// from an earlier part.
TEST(Adler32, EqualsZlibsForEveryLengthAndByte)
{
    std::mt19937 random(33);
    const std::size_t lengths[] = {1, 2, 31, 32, 33, 63, 64, 65, 5535, 5536, 5551, 5552, 5553, 11104, 70001, 1 << 20};
    for (const int kind : {0, 1, 2}) {
        for (const std::size_t length : lengths) {
            SCOPED_TRACE(::testing::Message() << "kind " << kind << ", " << length << " bytes");
            std::vector<std::uint8_t> bytes(length);
            for (std::uint8_t& b : bytes)
                b = kind == 0 ? 255 : kind == 1 ? static_cast<std::uint8_t>(random()) : (random() % 9 == 0 ? 7 : 0);
            const uLong whole = adler32_z(1, bytes.data(), length);
            EXPECT_EQ(Adler32(1, bytes.data(), length), whole);
            const std::size_t half = length / 2;
            const std::uint32_t first = Adler32(1, bytes.data(), half);
            EXPECT_EQ(first, adler32_z(1, bytes.data(), half));
            EXPECT_EQ(Adler32(first, bytes.data() + half, length - half), whole);
        }
    }
    EXPECT_EQ(Adler32(1, nullptr, 0), 1u);
    const std::uint8_t one = 'a';
    EXPECT_EQ(Adler32(0xFFF0FFF0u, &one, 0), 0xFFF0FFF0u);
}

}  // namespace
