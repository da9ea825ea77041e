// Code page 437, the character set of the PC's display adapter in text mode,
// and its correspondence with Unicode.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace pc {

// The character the VGA shows for `code`: the graphic forms of 01h-1Fh and
// 7Fh (a text-mode cell shows them, it never interprets them); 00h as a
// blank (U+0020) and FFh as a no-break space (U+00A0).
std::uint32_t Cp437ToUnicode(std::uint8_t code);

// The code page 437 byte that shows `codePoint`, or -1 when there is none.
// U+0020 gives 20h (not 00h). Usual alternative code points are accepted too:
// Greek beta for E1h, N-ary summation for E4h, micro sign for E6h, ohm sign
// for EAh, empty set and Greek phi for EDh, and the like.
int UnicodeToCp437(std::uint32_t codePoint);

// Appends the UTF-8 form of `codePoint` to `out`, for hosts that show the
// characters as Unicode text.
void AppendUtf8(std::uint32_t codePoint, std::string& out);

// Decodes the UTF-8 character at data[0], of the `size` bytes there, for
// hosts that take text as Unicode. Overlong forms, surrogates and code points
// past U+10FFFF are invalid. `used` is the character's length; for an
// invalid sequence it is 1, the byte to drop; Short means the bytes so far
// begin a character that needs more.
enum class Utf8 { Character, Invalid, Short };
Utf8 DecodeUtf8(const std::uint8_t* data, std::size_t size, std::size_t& used, std::uint32_t& codePoint);

}  // namespace pc
