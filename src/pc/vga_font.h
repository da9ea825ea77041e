// The VGA character generator's font in mode 3: 256 glyphs of 8x16 dots in
// code page 437 order, bit 7 of each byte the leftmost dot. Generated at build
// time from Debian console-data's default8x16 font.
#pragma once

#include <cstdint>

namespace pc {

extern const std::uint8_t kFont8x16[256][16];

}  // namespace pc
