// CRT controller: index register 3D4h, data register 3D5h (colour addresses;
// the monochrome 3B4h/3B5h are not decoded while the miscellaneous output
// register selects colour, as mode 3 leaves it).
//
// All 25 registers of the VGA's CRTC are kept as written and read back as
// the VGA does (unlike the EGA, every one is readable). Those the picture and
// the frame clock use here:
//
//   08h Preset Row Scan
//       bits 0-4  the row scan (scan line within the character row) that the
//                 first displayed character row starts on: smooth vertical
//                 scrolling. Taken at the start of each frame.
//       bits 5-6  byte panning (not shown here: the program never pans)
//       bit 7     unused
//   09h Maximum Scan Line: bits 0-4 the last scan line of a character row
//       (0Fh: 16 lines in mode 3)
//   0Ah Cursor Start
//       bits 0-4  first scan line of the cursor within the row
//       bit 5     cursor off
//   0Bh Cursor End
//       bits 0-4  last scan line of the cursor; bits 5-6 cursor skew
//   0Ch Start Address High, 0Dh Start Address Low
//       where the picture begins, counted in cells in the text modes; the
//       CRTC copies it into its address counter once a frame, at the start of
//       vertical retrace, so a new value shows from the next frame on
//   0Eh Cursor Location High, 0Fh Cursor Location Low: the cell of the cursor
//   11h Vertical Retrace End
//       bit 7     protect: registers 00h-07h ignore writes, except bit 4 of
//                 07h (line compare bit 8)
#include "pc/vga.h"

namespace pc {
namespace {

constexpr std::uint8_t kProtectBit = 0x80;      // 11h bit 7
constexpr std::uint8_t kLineCompareBit8 = 0x10;  // 07h bit 4

// Mode 3's CRTC values (SeaBIOS vgasrc/stdvgamodes.c, 720x400 text).
constexpr std::uint8_t kMode3Crtc[0x19] = {
    0x5F, 0x4F, 0x50, 0x82, 0x55, 0x81, 0xBF, 0x1F,  // 00h-07h: horizontal, vertical total, overflow
    0x00, 0x4F, 0x0D, 0x0E, 0x00, 0x00, 0x00, 0x00,  // 08h-0Fh: row scan, char height, cursor, start
    0x9C, 0x8E, 0x8F, 0x28, 0x1F, 0x96, 0xB9, 0xA3,  // 10h-17h: retrace 412-413, display end 399
    0xFF,                                            // 18h: line compare
};

}  // namespace

void Vga::ResetCrtc() {
  crtc_.fill(0);
  for (std::size_t i = 0; i < sizeof kMode3Crtc; ++i) crtc_[i] = kMode3Crtc[i];
  crtcIndex_ = 0;
  latchedStartAddress_ = 0;
  latchedRowScan_ = 0;
}

void Vga::write_p3d4(std::uint8_t value) { crtcIndex_ = value; }

std::uint8_t Vga::read_p3d4() const { return crtcIndex_; }

void Vga::write_p3d5(std::uint8_t value) {
  if (crtcIndex_ <= 0x07 && (crtc_[0x11] & kProtectBit)) {
    if (crtcIndex_ != 0x07) return;
    value = static_cast<std::uint8_t>((crtc_[0x07] & ~kLineCompareBit8) | (value & kLineCompareBit8));
  }
  crtc_[crtcIndex_] = value;
}

std::uint8_t Vga::read_p3d5() const { return crtc_[crtcIndex_]; }

std::uint8_t Vga::crtc(std::uint8_t index) const { return crtc_[index]; }

// The BIOS's own register writes go straight in (it knows the protect bit
// does not cover the registers it programs).
void Vga::SetCrtc(std::uint8_t index, std::uint8_t value) { crtc_[index] = value; }

void Vga::LatchStartAddress() {
  latchedStartAddress_ = static_cast<std::uint16_t>(crtc_[0x0C] << 8 | crtc_[0x0D]);
}

void Vga::LatchRowScan() { latchedRowScan_ = crtc_[0x08] & 0x1F; }

std::uint16_t Vga::latchedStartAddress() const { return latchedStartAddress_; }

std::uint8_t Vga::latchedRowScan() const { return latchedRowScan_; }

}  // namespace pc
