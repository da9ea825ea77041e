// Miscellaneous output (write 3C2h, read 3CCh) and Input Status #1 (3DAh).
//
//   Miscellaneous Output, 67h in mode 3
//       bit 0     I/O address select: 1 puts the CRTC at 3Dxh
//       bit 1     display memory enabled
//       bits 2-3  dot clock: 01b is 28.322 MHz
//       bit 5     odd/even page
//       bits 6-7  sync polarity: 01b selects 400 lines
//
//   Input Status #1 (3DAh, read)
//       bit 0     display disabled: 1 while the beam is outside the 720x400
//                 picture (horizontal or vertical blanking; the horizontal
//                 part is taken as the last 20 character clocks of each line)
//       bit 3     vertical retrace: 1 during lines 412-413 of each frame
//       A read also puts the attribute controller's flip-flop back to index.
#include "pc/vga.h"

namespace pc {
namespace {

constexpr Dots kDisplayedDotsPerLine = 720;
constexpr std::uint8_t kDisplayDisabled = 0x01;
constexpr std::uint8_t kVerticalRetrace = 0x08;

}  // namespace

void Vga::write_p3c2(std::uint8_t value) { miscOutput_ = value; }

std::uint8_t Vga::read_p3cc() const { return miscOutput_; }

bool Vga::InRetrace(Dots now) {
  const Dots line = now % kDotsPerFrame / kDotsPerLine;
  return line >= kRetraceStartLine && line < kRetraceStartLine + kRetraceLines;
}

std::uint8_t Vga::VerticalStatus(Dots now) {
  const Dots line = now % kDotsPerFrame / kDotsPerLine;
  return static_cast<std::uint8_t>((line >= kDisplayedLines ? kDisplayDisabled : 0) |
                                   (InRetrace(now) ? kVerticalRetrace : 0));
}

Dots Vga::NextVerticalStatusChange(Dots now) {
  const Dots inFrame = now % kDotsPerFrame;
  const Dots frameStart = now - inFrame;
  for (const Dots line : {kDisplayedLines, kRetraceStartLine, kRetraceStartLine + kRetraceLines}) {
    if (inFrame < line * kDotsPerLine) return frameStart + line * kDotsPerLine;
  }
  return frameStart + kDotsPerFrame;
}

// The vertical status, with display disabled also set in each line's
// horizontal blanking.
std::uint8_t Vga::read_p3da(Dots now) {
  attrDataNext_ = false;
  std::uint8_t status = VerticalStatus(now);
  if (now % kDotsPerLine >= kDisplayedDotsPerLine) status |= kDisplayDisabled;
  return status;
}

}  // namespace pc
