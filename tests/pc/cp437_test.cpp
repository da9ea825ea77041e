// Code page 437 and Unicode.
#include <gtest/gtest.h>

#include "pc/cp437.h"

namespace pc {
namespace {

TEST(Cp437, EveryCodeRoundTripsExceptTheBlankOfZero) {
  for (int code = 1; code < 256; ++code) {
    EXPECT_EQ(UnicodeToCp437(Cp437ToUnicode(static_cast<std::uint8_t>(code))), code) << code;
  }
  EXPECT_EQ(Cp437ToUnicode(0x00), 0x0020u);
  EXPECT_EQ(UnicodeToCp437(0x0020), 0x20);
}

struct Mapping {
  std::uint32_t unicode;
  int code;
};

TEST(Cp437, GraphicFormsAndAlternatives) {
  const Mapping cases[] = {
      {0x263A, 0x01}, {0x266B, 0x0E}, {0x25BA, 0x10}, {0x221F, 0x1C}, {0x25BC, 0x1F}, {0x2302, 0x7F},
      {0x00C7, 0x80}, {0x2591, 0xB0}, {0x2588, 0xDB}, {0x00DF, 0xE1}, {0x03B2, 0xE1}, {0x03A3, 0xE4},
      {0x2211, 0xE4}, {0x00B5, 0xE6}, {0x03BC, 0xE6}, {0x03A9, 0xEA}, {0x2126, 0xEA}, {0x03C6, 0xED},
      {0x2205, 0xED}, {0x00A0, 0xFF}, {0x0041, 0x41}, {0x20AC, -1},   {0x0000, -1},   {0x1F600, -1},
  };
  for (const Mapping& c : cases) EXPECT_EQ(UnicodeToCp437(c.unicode), c.code) << std::hex << c.unicode;
}

}  // namespace
}  // namespace pc
