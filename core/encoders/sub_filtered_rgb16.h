#pragma once

#include <cstdint>

// One row of 5-6-5 pixels as 8-bit RGB filtered with PNG's Sub (each byte
// minus the same channel of the pixel to its left): 3 * width bytes into
// out. Eight pixels at a time on processors with SSSE3, where the widening
// and the filter are most of the encoder's own work besides zlib's.
void PutSubFilteredRgb16(const std::uint16_t* row, int width, std::uint8_t* out);
