// DAC: 256 colour registers of three 6-bit levels.
//
//   3C8h DAC Address Write Mode: the register the next 3C9h writes go to;
//        restarts the R, G, B step. Reads back the write index.
//   3C7h DAC Address Read Mode (write): the register the next 3C9h reads
//        come from; restarts the step. (Read: DAC state, 3 after a read
//        index was written, 0 after a write index.)
//   3C9h DAC Data: red, green, blue in turn (bits 0-5); after the third
//        access the index moves on to the next register, wrapping at 256.
//   3C6h Pixel Mask: ANDed with every colour index before the lookup.
//
// Each register's host colour is kept ready (6-bit levels scaled to 8 bits),
// so that drawing does no colour arithmetic.
#include "pc/vga.h"

namespace pc {
namespace {

// The EGA's 64 colours as a mode-3 set loads them into registers 0-63:
// index bits 0-2 give blue, green, red at level 2Ah, bits 3-5 add 15h.
std::uint8_t EgaLevel(int index, int highBit, int lowBit) {
  return static_cast<std::uint8_t>(((index >> highBit) & 1) * 0x2A + ((index >> lowBit) & 1) * 0x15);
}

std::uint32_t To8Bit(std::uint8_t level) { return (level * 255u + 31u) / 63u; }

}  // namespace

void Vga::ResetDac() {
  for (int i = 0; i < 256; ++i) {
    dac_[i] = {0, 0, 0};
    if (i < 64) dac_[i] = {EgaLevel(i, 2, 5), EgaLevel(i, 1, 4), EgaLevel(i, 0, 3)};
    UpdateDacRgb(i);
  }
  dacReadIndex_ = 0;
  dacWriteIndex_ = 0;
  dacStep_ = 0;
  dacReading_ = false;
  pixelMask_ = 0xFF;
}

void Vga::UpdateDacRgb(int index) {
  const auto& c = dac_[index];
  dacRgb_[index] = To8Bit(c[0]) << 16 | To8Bit(c[1]) << 8 | To8Bit(c[2]);
}

void Vga::write_p3c6(std::uint8_t value) { pixelMask_ = value; }

std::uint8_t Vga::read_p3c6() const { return pixelMask_; }

void Vga::write_p3c7(std::uint8_t value) {
  dacReadIndex_ = value;
  dacWriteIndex_ = static_cast<std::uint8_t>(value + 1);
  dacStep_ = 0;
  dacReading_ = true;
}

std::uint8_t Vga::read_p3c7() const { return dacReading_ ? 0x03 : 0x00; }

void Vga::write_p3c8(std::uint8_t value) {
  dacWriteIndex_ = value;
  dacReadIndex_ = static_cast<std::uint8_t>(value - 1);
  dacStep_ = 0;
  dacReading_ = false;
}

std::uint8_t Vga::read_p3c8() const { return dacWriteIndex_; }

void Vga::write_p3c9(std::uint8_t value) {
  dac_[dacWriteIndex_][dacStep_] = value & 0x3F;
  UpdateDacRgb(dacWriteIndex_);
  if (++dacStep_ == 3) {
    dacStep_ = 0;
    ++dacWriteIndex_;
  }
}

std::uint8_t Vga::read_p3c9() {
  const std::uint8_t value = dac_[dacReadIndex_][dacStep_];
  if (++dacStep_ == 3) {
    dacStep_ = 0;
    ++dacReadIndex_;
  }
  return value;
}

std::array<std::uint8_t, 3> Vga::dac(int index) const { return dac_[index & 0xFF]; }

void Vga::SetDac(int index, std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  dac_[index & 0xFF] = {static_cast<std::uint8_t>(red & 0x3F), static_cast<std::uint8_t>(green & 0x3F),
                        static_cast<std::uint8_t>(blue & 0x3F)};
  UpdateDacRgb(index & 0xFF);
}

std::uint32_t Vga::dacRgb(int index) const { return dacRgb_[index & 0xFF]; }

std::uint32_t Vga::textColourRgb(int colour) const { return dacRgb_[dacIndexOfColour(colour)]; }

}  // namespace pc
