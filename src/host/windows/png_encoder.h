// PNG files as libpng writes them with its defaults, over zlib alone.
//
// Debian builds libpng for Linux but not for MinGW, and zlib for both
// (libz-mingw-w64-dev). So that the Windows runner's pictures are byte for
// byte the Linux runner's (its tests compare them so), this encoder makes
// the choices libpng 1.6 makes by default for 8-bit RGB: every row filtered
// by the filter whose bytes, read as signed, sum smallest in magnitude (the
// first such of None, Sub, Up, Average, Paeth), deflated at zlib's default
// level with Z_FILTERED, in IDAT chunks of 8192 bytes. The native tests
// check it against libpng itself.
#pragma once

#include <cstdint>
#include <string>

namespace host::windows {

// The PNG file of `width` x `height` dots of 0xRRGGBB, row by row.
std::string EncodePng(const std::uint32_t* pixels, int width, int height);

}  // namespace host::windows
