// Code page 437, the character set of the PC's display adapter in text mode,
// and its correspondence with Unicode.
#pragma once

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

}  // namespace pc
