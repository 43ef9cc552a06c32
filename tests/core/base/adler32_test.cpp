#include "base/adler32.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

std::uint32_t ZlibAdler(std::uint32_t adler, const std::vector<std::uint8_t>& bytes, std::size_t from, std::size_t size)
{
    return static_cast<std::uint32_t>(adler32_z(adler, bytes.data() + from, size));
}

// Every length around the block and reduction sizes, every alignment, and
// starting values from a fresh stream to the largest sums a stream can carry.
TEST(Adler32Test, EqualsZlibForEveryLengthAlignmentAndStartingValue)
{
    std::mt19937 random(7);
    std::vector<std::uint8_t> bytes(3 * 5552 + 200);
    for (auto& byte : bytes)
        byte = static_cast<std::uint8_t>(random());
    const std::uint32_t starts[] = {1, 0, 0xFFF0FFF0u, 0x12345678u % 65521u};
    std::vector<std::size_t> sizes;
    for (std::size_t size = 0; size <= 300; ++size)
        sizes.push_back(size);
    for (std::size_t size : {5535u, 5536u, 5537u, 5552u, 5568u, 11072u, 11104u, 3u * 5552u + 100u})
        sizes.push_back(size);
    for (const std::uint32_t start : starts)
        for (std::size_t from = 0; from < 33; from += 1)
            for (const std::size_t size : sizes) {
                if (from + size > bytes.size())
                    continue;
                ASSERT_EQ(Adler32(start, bytes.data() + from, size), ZlibAdler(start, bytes, from, size))
                    << "start " << start << ", from " << from << ", size " << size;
            }
}

// All bytes 0xFF give the largest sums: the reduction must come in time.
TEST(Adler32Test, LargestBytesDoNotOverflow)
{
    const std::vector<std::uint8_t> bytes(1 << 20, 0xFF);
    for (const std::uint32_t start : {1u, 0xFFF0FFF0u})
        for (const std::size_t size : {bytes.size(), bytes.size() - 31, std::size_t{5552 * 7 + 13}})
            EXPECT_EQ(Adler32(start, bytes.data(), size), ZlibAdler(start, bytes, 0, size)) << size;
}

// A stream checked in pieces gives the checksum of the whole.
TEST(Adler32Test, PiecesContinueTheChecksum)
{
    std::mt19937 random(11);
    std::vector<std::uint8_t> bytes(200000);
    for (auto& byte : bytes)
        byte = static_cast<std::uint8_t>(random() & 0x0F);
    std::uint32_t pieces = 1;
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t size = std::min<std::size_t>(bytes.size() - at, 1 + random() % 9000);
        pieces = Adler32(pieces, bytes.data() + at, size);
        at += size;
    }
    EXPECT_EQ(pieces, ZlibAdler(1, bytes, 0, bytes.size()));
}

}  // namespace
