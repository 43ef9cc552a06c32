#pragma once

#include <cstddef>
#include <cstdint>

// The Adler-32 checksum of zlib streams (RFC 1950), continued from adler
// (1 for a new stream) over size bytes: the same value as zlib's adler32_z,
// several times as fast where the processor has AVX2, since every byte of
// a picture's rows passes through it once when written and once when read.
std::uint32_t Adler32(std::uint32_t adler, const std::uint8_t* data, std::size_t size);
