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

// For each pattern of eight dots, a mask per dot (all ones where the dot is
// set), `kScale` pixels each: a line of a cell is then its background with
// the foreground put in under the mask, a form compilers turn into vector
// instructions.
template <int kScale>
struct DotMasks {
  std::uint32_t masks[256][8 * kScale];
  constexpr DotMasks() : masks() {
    for (int pattern = 0; pattern < 256; ++pattern) {
      for (int dot = 0; dot < 8; ++dot) {
        for (int copy = 0; copy < kScale; ++copy) {
          masks[pattern][dot * kScale + copy] = (pattern >> (7 - dot)) & 1 ? 0xFFFFFFFFu : 0u;
        }
      }
    }
  }
};
constexpr DotMasks<1> kDotMasks1;
constexpr DotMasks<2> kDotMasks2;

// The nine dots of a cell's line (bit 8 the leftmost), each `scale` pixels
// wide.
template <int kScale>
std::uint32_t* DrawDots(std::uint32_t* out, unsigned dots, std::uint32_t foreground, std::uint32_t background) {
  const std::uint32_t* mask = kScale == 1 ? kDotMasks1.masks[dots >> 1] : kDotMasks2.masks[dots >> 1];
  const std::uint32_t difference = foreground ^ background;
  for (int pixel = 0; pixel < 8 * kScale; ++pixel) out[pixel] = background ^ (difference & mask[pixel]);
  const std::uint32_t ninth = dots & 1 ? foreground : background;
  for (int copy = 0; copy < kScale; ++copy) out[8 * kScale + copy] = ninth;
  return out + 9 * kScale;
}

std::uint32_t* DrawDots(std::uint32_t* out, unsigned dots, std::uint32_t foreground, std::uint32_t background,
                        int scale) {
  for (int bit = 8; bit >= 0; --bit) out = std::fill_n(out, scale, (dots >> bit) & 1 ? foreground : background);
  return out;
}

// What a cell shows on every line of its row.
struct Cell {
  const std::uint8_t* glyph;  // its 16 lines of dots
  std::uint32_t foreground, background;
  bool ninthRepeats;  // the ninth dot is the eighth again (line graphics)
};

// The cells of display memory as the attribute controller and the DAC show
// them in a frame.
class CellReader {
 public:
  CellReader(const Vga& vga, std::uint64_t frame)
      : memory_(vga.segmentData(Vga::kColourSegment)),
        blink_(vga.blinkEnabled()),
        blinkHidden_(vga.blinkHidden(frame)),
        lineGraphics_(vga.lineGraphics()) {
    for (int i = 0; i < 16; ++i) colour_[i] = vga.textColourRgb(i);
  }

  Cell operator()(std::uint16_t address) const {
    static constexpr std::uint8_t kBlankGlyph[16] = {};
    const std::uint16_t offset = static_cast<std::uint16_t>(address * 2);  // wraps within the segment
    const std::uint8_t character = memory_[offset];
    const std::uint8_t attribute = memory_[static_cast<std::uint16_t>(offset + 1)];
    return {blinkHidden_ && (attribute & Vga::kBlinkAttribute) ? kBlankGlyph : kFont8x16[character],
            colour_[attribute & 0x0F], colour_[blink_ ? (attribute >> 4) & 0x07 : attribute >> 4],
            lineGraphics_ && character >= 0xC0 && character <= 0xDF};
  }

 private:
  const std::uint8_t* memory_;
  std::uint32_t colour_[16];
  bool blink_, blinkHidden_, lineGraphics_;
};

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

  const CellReader readCell(vga, frame);
  const unsigned cursorFirst = vga.crtc(0x0A) & 0x1F;
  const unsigned cursorLast = vga.crtc(0x0B) & 0x1F;
  const bool cursorShown = vga.cursorShown(frame);
  const std::uint16_t cursorAt = vga.cursorLocation();
  const Span allColumns{0, kColumns - 1};
  const int cellWidth = 9 * scale;
  Cell cells[kColumns];   // the row's, read at its first line drawn
  int cursorColumn = -1;  // the cursor's cell in the row, if any

  // The row scan counter starts at the preset row scan. A preset beyond the
  // last scan line runs on through the 5-bit counter's empty lines (the font
  // slots hold 32 lines, the last 16 blank) and wraps to 0 within the row.
  std::uint16_t rowAddress = vga.latchedStartAddress();
  unsigned scan = vga.latchedRowScan();
  int row = 0;
  bool rowRead = false;
  PictureRect drawn;
  for (int y = 0; y < kPictureHeight; ++y) {
    const Span columns = rows == nullptr ? allColumns : rows[row];
    if (!columns.empty()) {
      if (!rowRead) {
        for (int column = columns.first; column <= columns.last; ++column) {
          cells[column] = readCell(static_cast<std::uint16_t>(rowAddress + column));
        }
        const auto cursorOffset = static_cast<std::uint16_t>(cursorAt - rowAddress);
        cursorColumn = cursorOffset < kColumns ? cursorOffset : -1;
        rowRead = true;
      }
      const bool cursorLine = cursorShown && scan >= cursorFirst && scan <= cursorLast;
      std::uint32_t* const line = pixels + static_cast<std::size_t>(y) * scale * pitch + columns.first * cellWidth;
      std::uint32_t* out = line;
      for (int column = columns.first; column <= columns.last; ++column) {
        const Cell& cell = cells[column];
        unsigned dots = scan <= kLastScanLine ? cell.glyph[scan] : 0;
        if (cursorLine && column == cursorColumn) dots = 0xFF;
        // The ninth dot: the eighth again for line graphics, else background.
        dots = dots << 1 | (cell.ninthRepeats ? dots & 1 : 0);
        out = scale == 1 ? DrawDots<1>(out, dots, cell.foreground, cell.background)
            : scale == 2 ? DrawDots<2>(out, dots, cell.foreground, cell.background)
                         : DrawDots(out, dots, cell.foreground, cell.background, scale);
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
      rowRead = false;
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
