// The picture of a frame as a VGA monitor shows it in mode 3: 25 rows of 80
// cells of 9x16 dots, from the start address and preset row scan latched for
// the frame, through the attribute controller's palette and the DAC.
#include <algorithm>

#include "pc/picture_inputs.h"
#include "pc/vga.h"
#include "pc/vga_font.h"

namespace pc {
namespace {

constexpr int kColumns = PictureInputs::kColumns;
constexpr unsigned kLastScanLine = 15;  // 16-line characters
// The blink counter divides the vertical sync: the blinking foreground
// toggles every 16 frames, the cursor every 8.
constexpr std::uint64_t kBlinkFrames = 16;
constexpr std::uint64_t kCursorBlinkFrames = 8;

}  // namespace

bool Vga::blinkHidden(std::uint64_t frame) const { return blinkEnabled() && (frame / kBlinkFrames) % 2 == 1; }

bool Vga::cursorShown(std::uint64_t frame) const { return cursorEnabled() && (frame / kCursorBlinkFrames) % 2 == 0; }

std::uint64_t Vga::NextBlinkTurn(std::uint64_t frame) { return (frame / kBlinkFrames + 1) * kBlinkFrames; }

std::uint64_t Vga::NextCursorTurn(std::uint64_t frame) {
  return (frame / kCursorBlinkFrames + 1) * kCursorBlinkFrames;
}

namespace {

using Span = PictureInputs::Span;

// The nine dots of a cell's line (bit 8 the leftmost), each `scale` pixels
// wide. (Each of these two forms is the faster one at its scale.)
template <int kScale>
std::uint32_t* DrawDots(std::uint32_t* out, unsigned dots, std::uint32_t foreground, std::uint32_t background) {
  if (kScale == 1) {
    for (int bit = 8; bit >= 0; --bit) *out++ = (dots >> bit) & 1 ? foreground : background;
    return out;
  }
  std::uint32_t pixel[9];
  for (int dot = 0; dot < 9; ++dot) pixel[dot] = (dots >> (8 - dot)) & 1 ? foreground : background;
  for (int dot = 0; dot < 9; ++dot) {
    for (int copy = 0; copy < kScale; ++copy) *out++ = pixel[dot];
  }
  return out;
}

std::uint32_t* DrawDots(std::uint32_t* out, unsigned dots, std::uint32_t foreground, std::uint32_t background,
                        int scale) {
  for (int bit = 8; bit >= 0; --bit) out = std::fill_n(out, scale, (dots >> bit) & 1 ? foreground : background);
  return out;
}

// Draws the cells of `rows` (each row of cells in view, all of them when
// null), enlarged `scale` times into `pixels` (rows `pitch` pixels apart).
PictureRect Draw(const Vga& vga, std::uint64_t frame, const Span* rows, std::uint32_t* pixels, std::size_t pitch,
                 int scale) {
  const PictureRect whole{0, 0, kPictureWidth * scale, kPictureHeight * scale};
  if (!vga.paletteAddressSource()) {
    // The palette belongs to the CPU: the screen shows the overscan colour.
    const std::uint32_t border = vga.overscanRgb();
    for (int y = 0; y < whole.height; ++y) std::fill_n(pixels + y * pitch, whole.width, border);
    return whole;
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
  const Span allColumns{0, kColumns - 1};
  const int cellWidth = 9 * scale;

  // The row scan counter starts at the preset row scan. A preset beyond the
  // last scan line runs on through the 5-bit counter's empty lines (the font
  // slots hold 32 lines, the last 16 blank) and wraps to 0 within the row.
  std::uint16_t rowAddress = vga.latchedStartAddress();
  unsigned scan = vga.latchedRowScan();
  int row = 0;
  PictureRect drawn;
  for (int y = 0; y < kPictureHeight; ++y) {
    const Span columns = rows == nullptr ? allColumns : rows[row];
    if (!columns.empty()) {
      const bool cursorLine = cursorShown && scan >= cursorFirst && scan <= cursorLast;
      std::uint32_t* const line = pixels + static_cast<std::size_t>(y) * scale * pitch + columns.first * cellWidth;
      std::uint32_t* out = line;
      for (int column = columns.first; column <= columns.last; ++column) {
        const std::uint16_t address = static_cast<std::uint16_t>(rowAddress + column);
        const std::uint16_t offset = static_cast<std::uint16_t>(address * 2);  // wraps within the segment
        const std::uint8_t character = memory[offset];
        const std::uint8_t attribute = memory[static_cast<std::uint16_t>(offset + 1)];
        const std::uint32_t foreground = colour[attribute & 0x0F];
        const std::uint32_t background = colour[blink ? (attribute >> 4) & 0x07 : attribute >> 4];
        unsigned dots = scan <= kLastScanLine ? kFont8x16[character][scan] : 0;
        if (blinkHidden && (attribute & Vga::kBlinkAttribute)) dots = 0;
        if (cursorLine && address == cursorAt) dots = 0xFF;
        const bool ninthRepeats = lineGraphics && character >= 0xC0 && character <= 0xDF;
        // The ninth dot: the eighth again for line graphics, else background.
        dots = dots << 1 | (ninthRepeats ? dots & 1 : 0);
        out = scale == 1 ? DrawDots<1>(out, dots, foreground, background)
            : scale == 2 ? DrawDots<2>(out, dots, foreground, background)
                         : DrawDots(out, dots, foreground, background, scale);
      }
      // The enlarged line's other rows are copies of its first.
      const auto width = static_cast<std::size_t>(out - line);
      for (int copy = 1; copy < scale; ++copy) std::copy_n(line, width, line + copy * pitch);
      drawn = Union(drawn, PictureRect{columns.first * cellWidth, y * scale, static_cast<int>(width), scale});
    }
    if (scan == kLastScanLine) {
      scan = 0;
      rowAddress = static_cast<std::uint16_t>(rowAddress + kColumns);
      ++row;
    } else {
      scan = (scan + 1) & 0x1F;
    }
  }
  return drawn;
}

}  // namespace

void RenderPicture(const Vga& vga, std::uint64_t frame, std::uint32_t* pixels) {
  Draw(vga, frame, nullptr, pixels, kPictureWidth, 1);
}

PictureRect RenderChanges(const Vga& vga, std::uint64_t frame, const PictureInputs& changes, std::uint32_t* pixels,
                          std::size_t pitch, int scale) {
  return Draw(vga, frame, changes.allChanged() ? nullptr : changes.changedCells().data(), pixels, pitch, scale);
}

}  // namespace pc
