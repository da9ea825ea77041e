// Graphics controller: index 3CEh, data 3CFh. Kept as written; the CPU's
// display memory window here is always mode 3's, whatever is written.
//
//   00h-04h  set/reset, enable set/reset, colour compare, data rotate, read map
//   05h Graphics Mode   10h: odd/even (host address bit 0 picks the plane)
//   06h Miscellaneous   0Eh: memory map B8000h-BFFFFh, odd/even chaining, text
//   07h Colour Don't Care  0Fh
//   08h Bit Mask           FFh
#include "pc/vga.h"

namespace pc {
namespace {

constexpr std::uint8_t kMode3Gfx[9] = {0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x0E, 0x0F, 0xFF};

}  // namespace

void Vga::ResetGfx() {
  gfx_.fill(0);
  for (std::size_t i = 0; i < sizeof kMode3Gfx; ++i) gfx_[i] = kMode3Gfx[i];
  gfxIndex_ = 0;
}

void Vga::write_p3ce(std::uint8_t value) { gfxIndex_ = value & 0x0F; }

std::uint8_t Vga::read_p3ce() const { return gfxIndex_; }

void Vga::write_p3cf(std::uint8_t value) { gfx_[gfxIndex_] = value; }

std::uint8_t Vga::read_p3cf() const { return gfx_[gfxIndex_]; }

}  // namespace pc
