// The window redraws a frame only when PictureInputs says it may look
// different: whatever changes the picture must be noticed, and a screen at
// rest must cost no drawing.
#include "linux/window/picture_inputs.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace zenobra {
namespace {

std::vector<std::uint32_t> Render(const pc::Vga& vga, std::uint64_t frame) {
  std::vector<std::uint32_t> pixels(pc::kPictureWidth * pc::kPictureHeight);
  pc::RenderPicture(vga, frame, pixels.data());
  return pixels;
}

void Crtc(pc::Vga& vga, std::uint8_t index, std::uint8_t value) {
  vga.Out(0x3D4, index);
  vga.Out(0x3D5, value);
}

// Index and data go through the same port 3C0h in turn, so the read of 3DAh has to come first. An
// index without bit 5 takes the palette away from the display, which then shows only the border
// colour; the last write sets that bit again.
void Attribute(pc::Vga& vga, std::uint8_t index, std::uint8_t value) {
  vga.In(0x3DA, 0);  // the flip-flop to "index"
  vga.Out(0x3C0, index);
  vga.Out(0x3C0, value);
  vga.Out(0x3C0, 0x20);  // the palette back to the display
}

void Dac(pc::Vga& vga, std::uint8_t index, std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  vga.Out(0x3C8, index);
  vga.Out(0x3C9, red);
  vga.Out(0x3C9, green);
  vga.Out(0x3C9, blue);
}

// A cell is two bytes, the character at the even offset and its attribute at the odd one: row r,
// column c starts at (r * 80 + c) * 2.
void Poke(pc::Vga& vga, std::uint16_t offset, std::uint8_t value) {
  vga.WriteMemory(pc::Vga::kColourSegment, offset, value);
}

struct Step {
  const char* name;
  std::function<void(pc::Vga&)> change;
};

// Every change the picture depends on, one after another, each followed by
// frames long enough for the blink counter to turn twice.
const Step kSteps[] = {
    {"text under the cursor (which blinks)", [](pc::Vga& vga) {
       Poke(vga, 0, 'Z');
       Poke(vga, 1, 0x1E);
     }},
    {"cursor off", [](pc::Vga& vga) { Crtc(vga, 0x0A, 0x20); }},
    {"text in view", [](pc::Vga& vga) {
       Poke(vga, 6, 'Y');
       Poke(vga, 7, 0x1E);
     }},
    {"text out of view", [](pc::Vga& vga) { Poke(vga, 0x8000, 'Q'); }},
    {"a blinking cell", [](pc::Vga& vga) {
       Poke(vga, 2, 'B');
       // Bit 7 of the attribute makes the cell blink: 8Fh is 0Fh, white on black, with that bit
       // set.
       Poke(vga, 3, 0x8F);
     }},
    {"blink off", [](pc::Vga& vga) { Attribute(vga, 0x10, 0x04); }},
    {"blink back on", [](pc::Vga& vga) { Attribute(vga, 0x10, 0x0C); }},
    {"the blinking cell scrolled away",
     [](pc::Vga& vga) {
       // 0190h is 400 cells, five rows of 80, so the cell at offset 2 leaves by the top.
       Crtc(vga, 0x0C, 0x01);
       Crtc(vga, 0x0D, 0x90);
       vga.LatchStartAddress();
     }},
    {"start address back", [](pc::Vga& vga) {
       Crtc(vga, 0x0C, 0x00);
       Crtc(vga, 0x0D, 0x00);
       vga.LatchStartAddress();
     }},
    {"preset row scan", [](pc::Vga& vga) {
       Crtc(vga, 0x08, 0x05);
       vga.LatchRowScan();
     }},
    {"text in the row that the preset row scan brings in", [](pc::Vga& vga) {
       // 25 * 80 * 2 = 4000 is the first cell of that 26th row.
       Poke(vga, 4000, 'R');
       Poke(vga, 4001, 0x0F);
     }},
    {"a start address whose rows wrap round the segment", [](pc::Vga& vga) {
       // 7FD0h is 30h short of 8000h: 48 cells of the top row come before the wrap and 32 after
       // it.
       Crtc(vga, 0x0C, 0x7F);
       Crtc(vga, 0x0D, 0xD0);
       vga.LatchStartAddress();
     }},
    {"text beyond the wrap", [](pc::Vga& vga) {
       // Offset 10h is cell 8, seen at column 48 + 8 = 56 of the top row.
       Poke(vga, 0x0010, 'W');
       Poke(vga, 0x0011, 0x0E);
     }},
    {"a line-graphics cell", [](pc::Vga& vga) {
       Poke(vga, 4, 0xC4);
       Poke(vga, 5, 0x07);
     }},
    {"line graphics off", [](pc::Vga& vga) { Attribute(vga, 0x10, 0x08); }},
    {"a DAC register in use", [](pc::Vga& vga) { Dac(vga, 0x3E, 0x10, 0x20, 0x30); }},
    {"a palette register", [](pc::Vga& vga) { Attribute(vga, 0x01, 0x3C); }},
    {"the pixel mask", [](pc::Vga& vga) { vga.Out(0x3C6, 0x0F); }},
    {"the palette to the CPU (border shows)", [](pc::Vga& vga) {
       // Register 11h is the border colour. Nothing sets bit 5 after this index, so the border
       // colour fills the picture until a later step calls Attribute.
       vga.In(0x3DA, 0);
       vga.Out(0x3C0, 0x11);
       vga.Out(0x3C0, 0x04);
     }},
    {"the border colour's DAC register", [](pc::Vga& vga) { Dac(vga, 0x04, 0x3F, 0x00, 0x00); }},
    {"the palette back", [](pc::Vga& vga) { Attribute(vga, 0x11, 0x00); }},
    {"cursor on again", [](pc::Vga& vga) { Crtc(vga, 0x0A, 0x0E); }},
    {"cursor moved", [](pc::Vga& vga) { Crtc(vga, 0x0F, 0x03); }},
};

// `drawn` stands for what the window would show: it changes only when Update asks for a redraw, so
// a missed change keeps failing on the following frames too. A redraw of an unchanged picture
// passes here; the next test counts those.
TEST(PictureInputs, EveryFrameThatLooksDifferentIsDrawn) {
  pc::Vga vga;
  PictureInputs inputs;
  std::uint64_t frame = 0;
  ASSERT_TRUE(inputs.Update(vga, frame));
  std::vector<std::uint32_t> drawn = Render(vga, frame);
  for (const Step& step : kSteps) {
    step.change(vga);
    for (int i = 0; i < 40; ++i, ++frame) {
      const std::vector<std::uint32_t> picture = Render(vga, frame);
      const bool redraw = inputs.Update(vga, frame);
      if (picture != drawn) {
        EXPECT_TRUE(redraw) << step.name << ", frame " << frame;
      }
      if (redraw) drawn = picture;
    }
  }
}

TEST(PictureInputs, AScreenAtRestIsNotDrawnAgain) {
  pc::Vga vga;
  Crtc(vga, 0x0A, 0x20);  // the program hides the cursor
  Poke(vga, 0, 'M');
  Poke(vga, 1, 0x5F);
  PictureInputs inputs;
  EXPECT_TRUE(inputs.Update(vga, 0));
  int redraws = 0;
  for (std::uint64_t frame = 1; frame < 200; ++frame) redraws += inputs.Update(vga, frame);
  EXPECT_EQ(redraws, 0);
  // A blinking cell in view: twice per 32 frames.
  Poke(vga, 1, 0xDF);
  // This call takes in the new attribute and is not counted, so the 64 frames that follow count
  // only the blink: two periods of 32, two turns in each.
  inputs.Update(vga, 200);
  for (std::uint64_t frame = 201; frame < 265; ++frame) redraws += inputs.Update(vga, frame);
  EXPECT_EQ(redraws, 4);
}

}  // namespace
}  // namespace zenobra
