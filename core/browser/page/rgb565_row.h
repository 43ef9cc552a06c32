#pragma once

#include <cstdint>

// One row of 8-bit RGB as 5-6-5 pixels, with the same truncation as Qt's
// own 32-to-16-bit conversion, so a tile placed from it equals one read and
// converted by Qt. Eight pixels at a time on processors with SSSE3: every
// row of every tile of a page passes here on the event loop's thread.
void RgbRowTo565(const unsigned char* rgb, std::uint16_t* out, int width);
