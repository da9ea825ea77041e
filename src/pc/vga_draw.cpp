// The picture of a frame as a VGA monitor shows it in mode 3: 25 rows of 80
// cells of 9x16 dots, from the start address and preset row scan latched for
// the frame, through the attribute controller's palette and the DAC.
#include "pc/vga.h"
#include "pc/vga_font.h"

namespace pc {
namespace {

constexpr int kColumns = 80;
constexpr unsigned kLastScanLine = 15;  // 16-line characters
constexpr std::uint8_t kCursorOff = 0x20;
constexpr std::uint8_t kAttrBlink = 0x80;
// The blink counter divides the vertical sync: the blinking foreground
// toggles every 16 frames, the cursor every 8.
constexpr std::uint64_t kBlinkFrames = 16;
constexpr std::uint64_t kCursorBlinkFrames = 8;

}  // namespace

bool Vga::blinkHidden(std::uint64_t frame) const { return blinkEnabled() && (frame / kBlinkFrames) % 2 == 1; }

bool Vga::cursorShown(std::uint64_t frame) const {
  return !(crtc_[0x0A] & kCursorOff) && (frame / kCursorBlinkFrames) % 2 == 0;
}

void RenderPicture(const Vga& vga, std::uint64_t frame, std::uint32_t* pixels) {
  if (!vga.paletteAddressSource()) {
    // The palette belongs to the CPU: the screen shows the overscan colour.
    const std::uint32_t border = vga.overscanRgb();
    for (int i = 0; i < kPictureWidth * kPictureHeight; ++i) pixels[i] = border;
    return;
  }

  std::uint32_t colour[16];
  for (int i = 0; i < 16; ++i) colour[i] = vga.textColourRgb(i);
  const bool blink = vga.blinkEnabled();
  const bool blinkHidden = vga.blinkHidden(frame);
  const bool lineGraphics = vga.lineGraphics();
  const unsigned cursorFirst = vga.crtc(0x0A) & 0x1F;
  const unsigned cursorLast = vga.crtc(0x0B) & 0x1F;
  const bool cursorShown = vga.cursorShown(frame);
  const std::uint16_t cursorAt = vga.cursorLocation();
  const std::uint8_t* memory = vga.segmentData(Vga::kColourSegment);

  // The row scan counter starts at the preset row scan. A preset beyond the
  // last scan line runs on through the 5-bit counter's empty lines (the font
  // slots hold 32 lines, the last 16 blank) and wraps to 0 within the row.
  std::uint16_t rowAddress = vga.latchedStartAddress();
  unsigned scan = vga.latchedRowScan();
  std::uint32_t* out = pixels;
  for (int y = 0; y < kPictureHeight; ++y) {
    const bool cursorLine = cursorShown && scan >= cursorFirst && scan <= cursorLast;
    for (int column = 0; column < kColumns; ++column) {
      const std::uint16_t address = static_cast<std::uint16_t>(rowAddress + column);
      const std::uint16_t offset = static_cast<std::uint16_t>(address * 2);  // wraps within the segment
      const std::uint8_t character = memory[offset];
      const std::uint8_t attribute = memory[static_cast<std::uint16_t>(offset + 1)];
      const std::uint32_t foreground = colour[attribute & 0x0F];
      const std::uint32_t background = colour[blink ? (attribute >> 4) & 0x07 : attribute >> 4];
      unsigned dots = scan <= kLastScanLine ? kFont8x16[character][scan] : 0;
      if (blinkHidden && (attribute & kAttrBlink)) dots = 0;
      if (cursorLine && address == cursorAt) dots = 0xFF;
      const bool ninthRepeats = lineGraphics && character >= 0xC0 && character <= 0xDF;
      for (int bit = 7; bit >= 0; --bit) *out++ = (dots >> bit) & 1 ? foreground : background;
      *out++ = ninthRepeats && (dots & 1) ? foreground : background;
    }
    if (scan == kLastScanLine) {
      scan = 0;
      rowAddress = static_cast<std::uint16_t>(rowAddress + kColumns);
    } else {
      scan = (scan + 1) & 0x1F;
    }
  }
}

}  // namespace pc
