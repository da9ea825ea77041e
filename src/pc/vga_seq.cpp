// Sequencer: index 3C4h, data 3C5h. Kept as written; the picture here always
// uses mode 3's 9-dot character clock and font, whatever is written.
//
//   00h Reset                 03h: running
//   01h Clocking Mode         bit 0: 8-dot characters (0: 9 dots); bit 5 screen off
//   02h Map Mask              03h: planes 0 and 1 (characters and attributes)
//   03h Character Map Select  00h: font 0
//   04h Memory Mode           02h: odd/even addressing, 256 KiB
#include "pc/vga.h"

namespace pc {
namespace {

constexpr std::uint8_t kMode3Seq[5] = {0x03, 0x00, 0x03, 0x00, 0x02};

}  // namespace

void Vga::ResetSeq() {
  seq_.fill(0);
  for (std::size_t i = 0; i < sizeof kMode3Seq; ++i) seq_[i] = kMode3Seq[i];
  seqIndex_ = 0;
}

void Vga::write_p3c4(std::uint8_t value) { seqIndex_ = value & 0x07; }

std::uint8_t Vga::read_p3c4() const { return seqIndex_; }

void Vga::write_p3c5(std::uint8_t value) { seq_[seqIndex_] = value; }

std::uint8_t Vga::read_p3c5() const { return seq_[seqIndex_]; }

}  // namespace pc
