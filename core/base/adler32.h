#pragma once

#include <cstddef>
#include <cstdint>

// The Adler-32 checksum of a zlib stream (RFC 1950), the value zlib's
// adler32_z gives, a few times faster on processors with SSSE3 (Debian's
// zlib sums one byte at a time). Start from 1.
std::uint32_t Adler32(std::uint32_t adler, const std::uint8_t* data, std::size_t size);
