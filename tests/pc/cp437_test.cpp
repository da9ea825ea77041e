// Code page 437 and Unicode.
#include <gtest/gtest.h>

#include <string>

#include "pc/cp437.h"

namespace pc {
namespace {

// The loop starts at 1 because code 0 becomes U+0020, which converts back to 20h and not to 0. The
// counter is an int, since an 8-bit one would wrap before reaching 256.
TEST(Cp437, EveryCodeRoundTripsExceptTheBlankOfZero) {
  for (int code = 1; code < 256; ++code) {
    EXPECT_EQ(UnicodeToCp437(Cp437ToUnicode(static_cast<std::uint8_t>(code))), code) << code;
  }
  EXPECT_EQ(Cp437ToUnicode(0x00), 0x0020u);
  EXPECT_EQ(UnicodeToCp437(0x0020), 0x20);
}

// The code is an int so that -1, meaning no such character, stays apart from FFh, which is a real
// code.
struct Mapping {
  std::uint32_t unicode;
  int code;
};

// Several Unicode characters may share one code: U+00DF and U+03B2 both give E1h. Only one of them
// can come back from Cp437ToUnicode, so the round trip holds from the code's side only.
TEST(Cp437, GraphicFormsAndAlternatives) {
  const Mapping cases[] = {
      {0x263A, 0x01}, {0x266B, 0x0E}, {0x25BA, 0x10}, {0x221F, 0x1C}, {0x25BC, 0x1F}, {0x2302, 0x7F},
      {0x00C7, 0x80}, {0x2591, 0xB0}, {0x2588, 0xDB}, {0x00DF, 0xE1}, {0x03B2, 0xE1}, {0x03A3, 0xE4},
      {0x2211, 0xE4}, {0x00B5, 0xE6}, {0x03BC, 0xE6}, {0x03A9, 0xEA}, {0x2126, 0xEA}, {0x03C6, 0xED},
      {0x2205, 0xED}, {0x00A0, 0xFF}, {0x0041, 0x41}, {0x20AC, -1},   {0x0000, -1},   {0x1F600, -1},
  };
  for (const Mapping& c : cases) EXPECT_EQ(UnicodeToCp437(c.unicode), c.code) << std::hex << c.unicode;
}

struct Utf8Case {
  std::string bytes;
  Utf8 result;
  std::size_t used;
  std::uint32_t codePoint;  // when a character
};

// Short means that more bytes could still complete the character, as with E2 82, while Invalid
// means that none could. Both report one byte used, so a caller that skips a bad sequence moves on
// by a single byte.
TEST(Utf8, DecodesStrictlyAndTellsAShortSequence) {
  const Utf8Case cases[] = {
      {"A", Utf8::Character, 1, 0x41},
      {"\xC3\xA9", Utf8::Character, 2, 0xE9},
      {"\xE2\x82\xAC", Utf8::Character, 3, 0x20AC},
      {"\xF0\x9F\x98\x80", Utf8::Character, 4, 0x1F600},
      {"\xC3", Utf8::Short, 1, 0},
      {"\xE2\x82", Utf8::Short, 1, 0},
      {"\x80", Utf8::Invalid, 1, 0},          // a continuation byte first
      {"\xC0\x80", Utf8::Invalid, 1, 0},      // overlong
      {"\xE0\x80\x80", Utf8::Invalid, 1, 0},  // overlong
      {"\xED\xA0\x80", Utf8::Invalid, 1, 0},  // a surrogate
      {"\xF4\x90\x80\x80", Utf8::Invalid, 1, 0},  // past U+10FFFF
      {"\xC3" "A", Utf8::Invalid, 1, 0},  // a lead byte without its continuation
  };
  for (const Utf8Case& c : cases) {
    std::size_t used = 0;
    std::uint32_t codePoint = 0;
    const auto* data = reinterpret_cast<const std::uint8_t*>(c.bytes.data());
    EXPECT_EQ(DecodeUtf8(data, c.bytes.size(), used, codePoint), c.result) << c.bytes;
    EXPECT_EQ(used, c.used) << c.bytes;
    // The code point is checked only for a decoded character; for the other results the test asks
    // nothing of it.
    if (c.result == Utf8::Character) {
      EXPECT_EQ(codePoint, c.codePoint) << c.bytes;
    }
  }
}

}  // namespace
}  // namespace pc
