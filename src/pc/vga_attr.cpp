// Attribute controller: 3C0h takes an index and then a data byte in turn (a
// flip-flop, put back to "index" by any read of Input Status #1, 3DAh); 3C1h
// reads the register the index selects.
//
//   Index byte (written to 3C0h in the index state)
//       bits 0-4  register 00h-14h
//       bit 5     palette address source: 1 while the display runs; 0 hands
//                 the palette to the CPU and blanks the screen to the
//                 overscan colour
//   00h-0Fh Palette: bits 0-5 the DAC register (bits 0-5) of text colour n
//   10h Attribute Mode Control
//       bit 0     graphics (0: text)
//       bit 1     monochrome attributes
//       bit 2     line graphics: codes C0h-DFh repeat their eighth dot in the
//                 ninth column of a 9-dot cell; others have background there
//       bit 3     blink: attribute bit 7 blinks the foreground and the
//                 background takes only bits 4-6 (0: bit 7 is background
//                 intensity)
//       bit 5     pixel panning compatibility
//       bit 6     8-bit colour (256-colour modes)
//       bit 7     P54S: palette bits 4-5 come from 14h bits 0-1
//   11h Overscan colour: the DAC register of the border
//   12h Colour Plane Enable: bits 0-3 mask the 4-bit colour
//   13h Horizontal Pel Panning (08h in 9-dot text: no shift)
//   14h Colour Select: bits 0-1 replace palette bits 4-5 when P54S is set;
//       bits 2-3 are DAC index bits 6-7
#include "pc/vga.h"

namespace pc {
namespace {

constexpr std::uint8_t kMode3Attr[0x15] = {
    0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07,  // palette: brown is EGA colour 14h
    0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F,  // bright colours
    0x0C, 0x00, 0x0F, 0x08, 0x00,                    // mode control: blink, line graphics
};
constexpr std::uint8_t kPaletteAddressSource = 0x20;
constexpr std::uint8_t kP54S = 0x80;

}  // namespace

void Vga::ResetAttr() {
  attr_.fill(0);
  for (std::size_t i = 0; i < sizeof kMode3Attr; ++i) attr_[i] = kMode3Attr[i];
  attrIndex_ = kPaletteAddressSource;
  attrDataNext_ = false;
}

void Vga::write_p3c0(std::uint8_t value) {
  if (!attrDataNext_) {
    attrIndex_ = value & 0x3F;
  } else {
    const std::uint8_t index = attrIndex_ & 0x1F;
    if (index <= 0x0F) {
      attr_[index] = value & 0x3F;
    } else if (index <= 0x14) {
      attr_[index] = value;
    }
  }
  attrDataNext_ = !attrDataNext_;
}

std::uint8_t Vga::read_p3c0() const { return attrIndex_; }

std::uint8_t Vga::read_p3c1() const { return attr_[attrIndex_ & 0x1F]; }

std::uint8_t Vga::paletteRegister(int colour) const { return attr_[colour & 0x0F]; }

std::uint8_t Vga::modeControl() const { return attr_[0x10]; }

std::uint8_t Vga::dacIndexOfColour(int colour) const {
  const std::uint8_t palette = attr_[(colour & attr_[0x12]) & 0x0F];
  const std::uint8_t select = attr_[0x14];
  std::uint8_t index = (modeControl() & kP54S) ? static_cast<std::uint8_t>((palette & 0x0F) | (select & 0x03) << 4)
                                               : static_cast<std::uint8_t>(palette & 0x3F);
  index = static_cast<std::uint8_t>(index | (select & 0x0C) << 4);
  return index & pixelMask_;
}

}  // namespace pc
