// Pictures of the emulated display as PNG files.
#pragma once

#include <cstdint>
#include <string>

namespace host::headless {

// Writes `width` x `height` dots of 0xRRGGBB, row by row, as an 8-bit RGB
// PNG. Throws std::runtime_error naming the file when it cannot.
void WritePng(const std::string& path, const std::uint32_t* pixels, int width, int height);

}  // namespace host::headless
