// The picture of a frame: cells, the ninth column, colours, blink, cursor,
// and where the picture begins in display memory.
#include <vector>

#include "pc/vga_font.h"
#include "pc_fixture.h"

namespace pc::test {
namespace {

constexpr std::uint32_t kBlack = 0x000000, kBlue = 0x0000AA, kWhite = 0xFFFFFF, kGrey = 0xAAAAAA,
                        kBrown = 0xAA5500, kYellow = 0xFFFF55, kBrightBlue = 0x5555FF;

// A bare Vga without a machine or clock: tests pass the frame number themselves and latch by hand.
// The picture changes only in Render(), so each change to the Vga needs another Render() before
// its dots are checked.
class PictureTest : public ::testing::Test {
 protected:
  // Column and row count from the start of display memory, 80 cells to a row, and not from the
  // corner of the picture. The two differ once a start address is latched. The character is at the
  // even byte and its attribute at the odd one.
  void Cell(int column, int row, std::uint8_t character, std::uint8_t attribute) {
    const std::uint16_t offset = static_cast<std::uint16_t>((row * 80 + column) * 2);
    vga.WriteMemory(Vga::kColourSegment, offset, character);
    vga.WriteMemory(Vga::kColourSegment, static_cast<std::uint16_t>(offset + 1), attribute);
  }
  void Render(std::uint64_t frame = 0) { RenderPicture(vga, frame, picture.data()); }
  // No bounds check: x must be below 720 and y below 400.
  std::uint32_t Dot(int x, int y) const { return picture[y * kPictureWidth + x]; }
  // The dots of one scan line of a picture cell, 9 of them, as 1 where the
  // foreground shows.
  std::vector<int> Line(int column, int row, int line, std::uint32_t foreground) const {
    std::vector<int> dots;
    for (int x = 0; x < 9; ++x) dots.push_back(Dot(column * 9 + x, row * 16 + line) == foreground);
    return dots;
  }
  // The dots expected from the font: bit 7 is the leftmost, and the ninth is either a copy of the
  // eighth (bit 0) or background.
  static std::vector<int> Glyph(std::uint8_t character, int line, bool ninth) {
    std::vector<int> dots;
    for (int bit = 7; bit >= 0; --bit) dots.push_back((kFont8x16[character][line] >> bit) & 1);
    dots.push_back(ninth ? dots[7] : 0);
    return dots;
  }
  // Bit 5 goes out with the index, so the palette never leaves the display and no closing write is
  // needed. The data byte leaves the flip-flop at "index" again.
  void Attr(std::uint8_t index, std::uint8_t value) {
    vga.In(0x3DA, 0);
    vga.Out(0x3C0, static_cast<std::uint8_t>(0x20 | index));
    vga.Out(0x3C0, value);
  }
  void HideCursor() { vga.SetCrtc(0x0A, 0x20); }

  Vga vga;
  // The size is in parentheses because braces would make a vector of one element with that value.
  std::vector<std::uint32_t> picture = std::vector<std::uint32_t>(kPictureWidth * kPictureHeight);
};

TEST(Font, CodePage437Glyphs) {
  auto blank = [](std::uint8_t code) {
    for (int line = 0; line < 16; ++line) {
      if (kFont8x16[code][line]) return false;
    }
    return true;
  };
  EXPECT_TRUE(blank(0x00));
  EXPECT_TRUE(blank(0x20));
  EXPECT_TRUE(blank(0xFF));
  for (const std::uint8_t code : {0x01, 0x0F, 0x1F, 0x41, 0x7F, 0xB1, 0xC4, 0xE1}) EXPECT_FALSE(blank(code)) << int(code);
  for (int line = 0; line < 16; ++line) EXPECT_EQ(kFont8x16[0xDB][line], 0xFF) << "full block, line " << line;
}

TEST_F(PictureTest, CellsInTheirColoursWithTheNinthColumnOfLineGraphics) {
  HideCursor();
  // The ninth column repeats for codes C0h to DFh: BFh and E0h stand just outside that range, C0h
  // and DFh at its ends. B3h is a line character too but lies outside it.
  struct Case {
    std::uint8_t character;
    bool ninthRepeats;
  } cases[] = {{'A', false}, {0xB3, false}, {0xBF, false}, {0xC0, true}, {0xC4, true}, {0xDB, true}, {0xDF, true},
               {0xE0, false}};
  for (const Case& c : cases) {
    Cell(3, 2, c.character, 0x1E);  // yellow on blue
    Render();
    for (int line = 0; line < 16; ++line) {
      ASSERT_EQ(Line(3, 2, line, kYellow), Glyph(c.character, line, c.ninthRepeats))
          << "code " << int(c.character) << " line " << line;
    }
    // Line() tells foreground from everything else; this check also requires the other dots to be
    // the background blue. The condition groups as (repeats && bit 0) ? yellow : blue.
    EXPECT_EQ(Dot(3 * 9 + 8, 2 * 16 + 15), c.ninthRepeats && (kFont8x16[c.character][15] & 1) ? kYellow : kBlue);
  }
  // Bit 2 clear turns the repeat off, while bit 3 keeps blink as it was.
  Attr(0x10, 0x08);  // line graphics off
  Cell(3, 2, 0xC4, 0x1E);
  Render();
  for (int line = 0; line < 16; ++line) EXPECT_EQ(Line(3, 2, line, kYellow), Glyph(0xC4, line, false)) << line;
}

// Attribute 6 goes through palette register 6 (14h) to DAC 20, so changing DAC 20 recolours the
// cell. Pointing the register at 7 then leads away from the changed DAC entry to grey.
TEST_F(PictureTest, ColoursGoThroughThePaletteAndTheDac) {
  HideCursor();
  Cell(0, 0, 0xDB, 0x06);
  Render();
  EXPECT_EQ(Dot(0, 0), kBrown);
  vga.SetDac(20, 0x3F, 0x00, 0x3F);
  Render();
  EXPECT_EQ(Dot(0, 0), 0xFF00FFu);
  Attr(6, 0x07);
  Render();
  EXPECT_EQ(Dot(0, 0), kGrey);
}

TEST_F(PictureTest, BlinkTogglesTheForegroundEvery16Frames) {
  HideCursor();
  // 0x9F is blink (80h), background 1 and foreground 15. The full block makes Dot(0, 0) a
  // foreground dot, which turns to the background colour in the hidden half.
  Cell(0, 0, 0xDB, 0x9F);  // blinking white on blue (bit 7: blink, not bright background)
  struct Case {
    std::uint64_t frame;
    std::uint32_t shown;
  } cases[] = {{0, kWhite}, {15, kWhite}, {16, kBlue}, {31, kBlue}, {32, kWhite}};
  for (const Case& c : cases) {
    Render(c.frame);
    EXPECT_EQ(Dot(0, 0), c.shown) << "frame " << c.frame;
    EXPECT_EQ(Dot(8 + 9, 0), kBlack) << "the next cell is untouched";
  }
  Attr(0x10, 0x04);  // blink off: bit 7 is background intensity
  Cell(0, 0, ' ', 0x9F);
  // Frame 16 is in the hidden half of the blink. With blink off, all four high bits choose the
  // background: 9 is bright blue, where 1 would be plain blue.
  Render(16);
  EXPECT_EQ(Dot(0, 0), kBrightBlue);
}

TEST_F(PictureTest, CursorFromTheCrtcBlinkingEvery8Frames) {
  Cell(5, 1, ' ', 0x0E);
  vga.SetCrtc(0x0E, 0);
  vga.SetCrtc(0x0F, 85);  // row 1, column 5
  // The cursor shows for 8 frames and hides for 8, twice the rate of blinking text. 0x2D is 0x0D
  // with the hide bit, which wins even in frame 0.
  struct Case {
    std::uint64_t frame;
    std::uint8_t start;
    bool shown;
  } cases[] = {{0, 0x0D, true}, {7, 0x0D, true}, {8, 0x0D, false}, {16, 0x0D, true}, {0, 0x2D, false}};
  for (const Case& c : cases) {
    vga.SetCrtc(0x0A, c.start);
    Render(c.frame);
    for (int line = 0; line < 16; ++line) {
      const bool cursorLine = c.shown && (line == 13 || line == 14);
      EXPECT_EQ(Dot(5 * 9 + 3, 16 + line), cursorLine ? kYellow : kBlack) << "frame " << c.frame << " line " << line;
    }
  }
}

TEST_F(PictureTest, PictureBeginsAtTheLatchedStartAddressAndRowScan) {
  HideCursor();
  Cell(0, 2, 'X', 0x07);
  Cell(0, 3, 'Y', 0x07);
  vga.SetCrtc(0x0C, 0);
  vga.SetCrtc(0x0D, 80);
  vga.SetCrtc(0x08, 3);
  Render();
  // The registers are already written, but X still stands in picture row 2, its place with start
  // address 0.
  EXPECT_EQ(Line(0, 2, 8, kGrey), Glyph('X', 8, false)) << "nothing latched yet";
  vga.LatchStartAddress();
  vga.LatchRowScan();
  Render();
  // Picture line y shows memory row 1 + (y + 3) / 16 at scan line (y + 3) % 16.
  for (int y = 0; y < 48; ++y) {
    const int row = 1 + (y + 3) / 16;
    const std::uint8_t character = row == 2 ? 'X' : row == 3 ? 'Y' : 0;
    std::vector<int> dots;
    for (int x = 0; x < 9; ++x) dots.push_back(Dot(x, y) == kGrey);
    ASSERT_EQ(dots, Glyph(character, (y + 3) % 16, false)) << "picture line " << y;
  }
}

TEST_F(PictureTest, RowScanBeyondTheCellHeightRunsThroughBlankLines) {
  HideCursor();
  Cell(0, 0, 0xDB, 0x07);
  vga.SetCrtc(0x08, 20);
  vga.LatchRowScan();
  Render();
  for (int y = 0; y < 12; ++y) EXPECT_EQ(Dot(0, y), kBlack) << y;
  for (int y = 12; y < 28; ++y) EXPECT_EQ(Dot(0, y), kGrey) << y;
  EXPECT_EQ(Dot(0, 28), kBlack) << "then the next row";
}

// The picture starts at cell 408 * 80 + 79 = 32719, so column 48 is cell 32767 at bytes 0xFFFE and
// 0xFFFF, and column 49 is cell 0 again.
TEST_F(PictureTest, MemoryWrapsWithinTheSegment) {
  HideCursor();
  Cell(79, 408, 0xDB, 0x0F);  // cell 32719: 48 cells before the end of the segment
  vga.WriteMemory(Vga::kColourSegment, 0xFFFE, 0xDB);
  vga.WriteMemory(Vga::kColourSegment, 0xFFFF, 0x0E);
  Cell(0, 0, 0xDB, 0x01);
  vga.SetCrtc(0x0C, 0x7F);
  vga.SetCrtc(0x0D, 0xCF);  // 32719
  vga.LatchStartAddress();
  Render();
  EXPECT_EQ(Dot(0, 0), kWhite);
  EXPECT_EQ(Dot(48 * 9, 0), kYellow) << "cell 32767, the last of the segment";
  EXPECT_EQ(Dot(49 * 9, 0), kBlue) << "then cell 0";
}

// The white block in the corner must vanish: both ends of the picture show the overscan colour,
// here DAC register 1.
TEST_F(PictureTest, PaletteHandedToTheCpuBlanksTheScreen) {
  Cell(0, 0, 0xDB, 0x0F);
  vga.In(0x3DA, 0);
  vga.Out(0x3C0, 0x11);  // overscan register, palette address source off
  vga.Out(0x3C0, 0x01);
  Render();
  EXPECT_EQ(Dot(0, 0), kBlue);
  EXPECT_EQ(Dot(719, 399), kBlue);
}

}  // namespace
}  // namespace pc::test
