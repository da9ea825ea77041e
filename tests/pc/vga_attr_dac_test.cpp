// Attribute controller and DAC through their ports.
#include "pc_fixture.h"

namespace pc::test {
namespace {

using PaletteTest = MachineTest;

TEST_F(PaletteTest, Mode3AttributeDefaults) {
  const std::uint8_t palette[16] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07,
                                    0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};
  // Puts the flip-flop at "index", so the first write to 3C0h in the loop is not taken as data.
  In(0x3DA);
  for (std::uint8_t i = 0; i < 16; ++i) {
    // Bit 5 is kept set with each index so that the palette stays with the display. Reading 3C1h
    // does not move the flip-flop, which is why the loop has to write a data byte as well.
    Out(0x3C0, static_cast<std::uint8_t>(0x20 | i));
    EXPECT_EQ(In(0x3C1), palette[i]) << int(i);
    Out(0x3C0, palette[i]);  // the data half, to keep the flip-flop in step
  }
  EXPECT_EQ(vga.modeControl(), 0x0C);
  EXPECT_TRUE(vga.blinkEnabled());
  EXPECT_TRUE(vga.lineGraphics());
}

// The components are the DAC's six-bit levels; rgb is the same colour in eight-bit levels, packed
// as 0xRRGGBB.
struct DacDefault {
  int index;
  std::uint8_t red, green, blue;
  std::uint32_t rgb;
};

TEST(Dac, Mode3DefaultsAreTheEgaColours) {
  // Palette registers 8 to 15 hold 38h to 3Fh, so the bright colours sit at DAC 56 to 63 and brown
  // at 20. Level 0x15 becomes 0x55 and 0x2A becomes 0xAA.
  const DacDefault cases[] = {
      {0, 0x00, 0x00, 0x00, 0x000000}, {1, 0x00, 0x00, 0x2A, 0x0000AA}, {7, 0x2A, 0x2A, 0x2A, 0xAAAAAA},
      {20, 0x2A, 0x15, 0x00, 0xAA5500}, {56, 0x15, 0x15, 0x15, 0x555555}, {57, 0x15, 0x15, 0x3F, 0x5555FF},
      {62, 0x3F, 0x3F, 0x15, 0xFFFF55}, {63, 0x3F, 0x3F, 0x3F, 0xFFFFFF}, {64, 0, 0, 0, 0}, {255, 0, 0, 0, 0},
  };
  const Vga vga;
  for (const DacDefault& c : cases) {
    EXPECT_EQ(vga.dac(c.index), (std::array<std::uint8_t, 3>{c.red, c.green, c.blue})) << c.index;
    EXPECT_EQ(vga.dacRgb(c.index), c.rgb) << c.index;
  }
  EXPECT_EQ(vga.textColourRgb(6), 0xAA5500u) << "brown through palette register 6 = 14h";
  EXPECT_EQ(vga.textColourRgb(15), 0xFFFFFFu);
}

TEST(Dac, SixBitLevelsScaleToEightBitsRounded) {
  Vga vga;
  for (int level = 0; level < 64; ++level) {
    vga.SetDac(0, static_cast<std::uint8_t>(level), 0, 0);
    // This is level * 255 / 63 rounded to nearest in integers. Level 32 is 129.52 exactly, and
    // 16383 / 126 gives 130 where plain truncation would give 129.
    EXPECT_EQ(vga.dacRgb(0) >> 16, static_cast<std::uint32_t>((level * 255 * 2 + 63) / 126)) << level;
  }
}

// Six writes from index 0xFF fill register 255 and then register 0, which leaves the index at 1.
TEST_F(PaletteTest, WriteIndexStepsAfterThreeComponentsAndWraps) {
  Out(0x3C8, 0xFF);
  for (const std::uint8_t v : {1, 2, 3, 4, 5, 6}) Out(0x3C9, v);
  EXPECT_EQ(vga.dac(0xFF), (std::array<std::uint8_t, 3>{1, 2, 3}));
  EXPECT_EQ(vga.dac(0x00), (std::array<std::uint8_t, 3>{4, 5, 6})) << "wrapped to register 0";
  EXPECT_EQ(In(0x3C8), 0x01);
}

TEST_F(PaletteTest, RoundTripThroughTheReadIndex) {
  for (const int index : {0, 7, 20, 63, 200}) {
    Out(0x3C8, static_cast<std::uint8_t>(index));
    Out(0x3C9, 0x3F);
    Out(0x3C9, 0x00);
    Out(0x3C9, 0x2A);
    // The three writes have moved the write index on to the next register, so reading starts with
    // an index of its own at 3C7h.
    Out(0x3C7, static_cast<std::uint8_t>(index));
    EXPECT_EQ(In(0x3C9), 0x3F);
    EXPECT_EQ(In(0x3C9), 0x00);
    EXPECT_EQ(In(0x3C9), 0x2A);
    // The fourth read is already the red of the next register.
    EXPECT_EQ(In(0x3C9), vga.dac(index + 1)[0]) << "read index moved on";
  }
}

// Register 5 receives red alone, cut from 0xFF to 0x3F. The new index drops the unfinished triple,
// so 0x11 is the red of register 6 and not the green of 5.
TEST_F(PaletteTest, ComponentsKeepSixBitsAndAnIndexWriteRestartsTheStep) {
  Out(0x3C8, 5);
  Out(0x3C9, 0xFF);
  Out(0x3C8, 6);  // restarts at red of register 6
  Out(0x3C9, 0x11);
  EXPECT_EQ(vga.dac(5)[0], 0x3F);
  EXPECT_EQ(vga.dac(6)[0], 0x11);
}

// Each component takes effect when written, without waiting for blue: register 20 goes from 2A 15
// 00 to 3F 15 00.
TEST_F(PaletteTest, ChangedColourShowsAtOnceInTheHostColour) {
  Out(0x3C8, 20);
  Out(0x3C9, 0x3F);
  EXPECT_EQ(vga.textColourRgb(6), 0xFF5500u) << "after the red component alone";
}

TEST_F(PaletteTest, PixelMaskAndPaletteRegistersChooseTheDacRegister) {
  In(0x3DA);
  Out(0x3C0, 0x21);
  Out(0x3C0, 0x3F);  // colour 1 -> DAC 63
  EXPECT_EQ(vga.dacIndexOfColour(1), 63);
  // The mask is ANDed with the palette's output: 0x3F & 0x0F = 15.
  Out(0x3C6, 0x0F);
  EXPECT_EQ(vga.dacIndexOfColour(1), 15);
  EXPECT_EQ(In(0x3C6), 0x0F);
}

TEST_F(PaletteTest, IndexWithoutPaletteAddressSourceBlanksTheScreen) {
  In(0x3DA);
  Out(0x3C0, 0x01);
  EXPECT_FALSE(vga.paletteAddressSource());
  // Completes the pair as data for register 1. Without it, the 0x20 below would be taken as that
  // data and the palette would stay with the CPU.
  Out(0x3C0, 0x09);
  Out(0x3C0, 0x20);
  EXPECT_TRUE(vga.paletteAddressSource());
  EXPECT_EQ(vga.paletteRegister(1), 0x09);
}

}  // namespace
}  // namespace pc::test
