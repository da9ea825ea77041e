// A display redraws a frame only when PictureInputs says it may look
// different: whatever changes the picture must be noticed, and a screen at
// rest must cost no drawing.
#include "pc/picture_inputs.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace pc {
namespace {

// The frame number matters because blink and cursor phase follow from it: the same Vga state can
// give different pixels in another frame.
std::vector<std::uint32_t> Render(const Vga& vga, std::uint64_t frame) {
  std::vector<std::uint32_t> pixels(kPictureWidth * kPictureHeight);
  RenderPicture(vga, frame, pixels.data());
  return pixels;
}

void Crtc(Vga& vga, std::uint8_t index, std::uint8_t value) {
  vga.Out(0x3D4, index);
  vga.Out(0x3D5, value);
}

// The index goes out without bit 5, which hands the palette to the CPU until the closing 0x20
// write. That last write is taken as an index because the pair before it has brought the flip-flop
// round again. Without it, the frames that follow would show nothing but the border colour.
void Attribute(Vga& vga, std::uint8_t index, std::uint8_t value) {
  vga.In(0x3DA, 0);  // the flip-flop to "index"
  vga.Out(0x3C0, index);
  vga.Out(0x3C0, value);
  vga.Out(0x3C0, 0x20);  // the palette back to the display
}

// The order is fixed: the index write starts at red, and the three data writes fill red, green and
// blue.
void Dac(Vga& vga, std::uint8_t index, std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  vga.Out(0x3C8, index);
  vga.Out(0x3C9, red);
  vga.Out(0x3C9, green);
  vga.Out(0x3C9, blue);
}

void Poke(Vga& vga, std::uint16_t offset, std::uint8_t value) {
  vga.WriteMemory(Vga::kColourSegment, offset, value);
}

// The steps share one Vga, so each change acts on the state that the earlier ones left. Moving or
// removing a step can put a later one out of view.
struct Step {
  const char* name;
  std::function<void(Vga&)> change;
};

// Every change the picture depends on, one after another, each followed by
// frames long enough for the blink counter to turn twice.
const Step kSteps[] = {
    {"text under the cursor (which blinks)", [](Vga& vga) {
       Poke(vga, 0, 'Z');
       Poke(vga, 1, 0x1E);
     }},
    {"cursor off", [](Vga& vga) { Crtc(vga, 0x0A, 0x20); }},
    {"text in view", [](Vga& vga) {
       Poke(vga, 6, 'Y');
       Poke(vga, 7, 0x1E);
     }},
    {"text out of view", [](Vga& vga) { Poke(vga, 0x8000, 'Q'); }},
    {"a blinking cell", [](Vga& vga) {
       // 0x8F has bit 7 set, which means blink while attribute register 10h keeps bit 3.
       Poke(vga, 2, 'B');
       Poke(vga, 3, 0x8F);
     }},
    {"blink off", [](Vga& vga) { Attribute(vga, 0x10, 0x04); }},
    {"blink back on", [](Vga& vga) { Attribute(vga, 0x10, 0x0C); }},
    {"the blinking cell scrolled away",
     [](Vga& vga) {
       // 0x0190 is cell 400, the start of memory row 5, so the blinking cell in row 0 is no longer
       // in the picture.
       Crtc(vga, 0x0C, 0x01);
       Crtc(vga, 0x0D, 0x90);
       // The registers alone do not move the picture; the latched copy does, and no machine runs
       // here to latch it.
       vga.LatchStartAddress();
     }},
    {"start address back", [](Vga& vga) {
       Crtc(vga, 0x0C, 0x00);
       Crtc(vga, 0x0D, 0x00);
       vga.LatchStartAddress();
     }},
    {"preset row scan", [](Vga& vga) {
       Crtc(vga, 0x08, 0x05);
       // The value 5 stays latched for the steps that follow.
       vga.LatchRowScan();
     }},
    {"text in the row that the preset row scan brings in", [](Vga& vga) {
       Poke(vga, 4000, 'R');
       Poke(vga, 4001, 0x0F);
     }},
    {"a start address whose rows wrap round the segment", [](Vga& vga) {
       // Cell 0x7FD0 is 32720, so 48 cells remain before the end of the segment and column 48 of
       // the top row is cell 0.
       Crtc(vga, 0x0C, 0x7F);
       Crtc(vga, 0x0D, 0xD0);
       vga.LatchStartAddress();
     }},
    {"text beyond the wrap", [](Vga& vga) {
       // Byte 0x10 is cell 8, which the wrapped top row shows in column 48 + 8 = 56.
       Poke(vga, 0x0010, 'W');
       Poke(vga, 0x0011, 0x0E);
     }},
    {"a line-graphics cell", [](Vga& vga) {
       Poke(vga, 4, 0xC4);
       Poke(vga, 5, 0x07);
     }},
    {"line graphics off", [](Vga& vga) { Attribute(vga, 0x10, 0x08); }},
    {"a DAC register in use", [](Vga& vga) { Dac(vga, 0x3E, 0x10, 0x20, 0x30); }},
    {"a palette register", [](Vga& vga) { Attribute(vga, 0x01, 0x3C); }},
    {"the pixel mask", [](Vga& vga) { vga.Out(0x3C6, 0x0F); }},
    {"the palette to the CPU (border shows)", [](Vga& vga) {
       // Written out by hand because Attribute() would end by giving the palette back to the
       // display.
       vga.In(0x3DA, 0);
       vga.Out(0x3C0, 0x11);
       vga.Out(0x3C0, 0x04);
     }},
    {"the border colour's DAC register", [](Vga& vga) { Dac(vga, 0x04, 0x3F, 0x00, 0x00); }},
    {"the palette back", [](Vga& vga) { Attribute(vga, 0x11, 0x00); }},
    {"cursor on again", [](Vga& vga) { Crtc(vga, 0x0A, 0x0E); }},
    {"cursor moved", [](Vga& vga) { Crtc(vga, 0x0F, 0x03); }},
};

// The test plays the part of a display: drawn is what such a display would have on screen.
// Comparing with it, and not with the frame before, means that a missed change keeps failing until
// something asks for a redraw.
TEST(PictureInputs, EveryFrameThatLooksDifferentIsDrawn) {
  Vga vga;
  PictureInputs inputs;
  std::uint64_t frame = 0;
  ASSERT_TRUE(inputs.Update(vga, frame));
  std::vector<std::uint32_t> drawn = Render(vga, frame);
  for (const Step& step : kSteps) {
    step.change(vga);
    // The frame number runs on from step to step, so changes land at different points of the blink
    // cycle; 40 frames cover a whole cycle of 32.
    for (int i = 0; i < 40; ++i, ++frame) {
      const std::vector<std::uint32_t> picture = Render(vga, frame);
      const bool redraw = inputs.Update(vga, frame);
      // Checked in one direction: a redraw of an unchanged picture passes here, and the next test
      // limits those.
      if (picture != drawn) {
        EXPECT_TRUE(redraw) << step.name << ", frame " << frame;
      }
      if (redraw) drawn = picture;
    }
  }
}

TEST(PictureInputs, AScreenAtRestIsNotDrawnAgain) {
  Vga vga;
  // A visible cursor blinks and would cause redraws of its own.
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
  // This call takes in the change made by the poke itself, so that the count below holds blink
  // changes alone.
  inputs.Update(vga, 200);
  // Frames 201 to 264 cross the blink boundaries at 208, 224, 240 and 256, hence 4. The count
  // carries on from the 0 expected above.
  for (std::uint64_t frame = 201; frame < 265; ++frame) redraws += inputs.Update(vga, frame);
  EXPECT_EQ(redraws, 4);
}

}  // namespace
}  // namespace pc
