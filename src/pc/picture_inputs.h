// What the picture of a frame is made from (RenderPicture's inputs), so that
// a display draws a frame only when it can look different from the one it
// drew before, and then only the part that can: in the menu nothing changes
// for seconds, a typed key changes one cell, a fade every pixel.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "pc/vga.h"

namespace pc {

// A rectangle of a picture, in its pixels; empty when width or height is 0.
struct PictureRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool empty() const { return width <= 0 || height <= 0; }
};

// The smallest rectangle holding both.
PictureRect Union(const PictureRect& a, const PictureRect& b);

class PictureInputs {
 public:
  // 25 rows, and the row below them that a preset row scan brings in.
  static constexpr int kShownRows = 26;
  static constexpr int kColumns = 80;
  static constexpr std::size_t kShownCells = kShownRows * kColumns;

  // Columns first to last of a row of cells in view; none when first > last.
  struct Span {
    std::uint8_t first = 1;
    std::uint8_t last = 0;
    bool empty() const { return first > last; }
  };

  // Records the state `frame` is drawn from; true when it differs from the
  // state recorded last (always true the first time). What differs is kept
  // until the next Update.
  bool Update(const Vga& vga, std::uint64_t frame);
  // The next Update reports a change of everything (the display needs
  // everything again).
  void Invalidate() { valid_ = false; }

  // What the last Update found changed: the whole picture, or the cells of
  // these rows in view (row 0 at the latched start address).
  bool allChanged() const { return allChanged_; }
  const std::array<Span, kShownRows>& changedCells() const { return changedCells_; }

  // The first frame after `frame` that can look different from it while
  // the adapter's registers and memory stay as they are (the blinking
  // cursor or text in view), or kNever.
  static constexpr std::uint64_t kNever = ~std::uint64_t{0};
  static std::uint64_t NextChangingFrame(const Vga& vga, std::uint64_t frame);

 private:
  void Mark(std::size_t cell);

  bool valid_ = false;
  std::vector<std::uint8_t> memory_ = std::vector<std::uint8_t>(kShownCells * 2);  // characters and attributes
  std::vector<std::uint8_t> shown_ = std::vector<std::uint8_t>(kShownCells * 2);   // the frame being recorded
  std::array<std::uint8_t, 0x19> crtc_{};
  std::array<std::uint32_t, 16> colours_{};
  std::uint32_t border_ = 0;
  std::uint16_t start_ = 0;
  std::uint8_t rowScan_ = 0;
  std::uint8_t modeControl_ = 0;
  bool paletteSource_ = false;
  bool blinkHidden_ = false;
  bool cursorShown_ = false;
  bool allChanged_ = true;
  std::array<Span, kShownRows> changedCells_{};
};

// Draws into `pixels` what `changes` (updated from this adapter and frame)
// found changed of frame `frame`, the picture enlarged `scale` times (each
// dot a square of scale x scale pixels), its rows `pitch` pixels apart.
// Returns the rectangle drawn, in the enlarged picture's pixels.
PictureRect RenderChanges(const Vga& vga, std::uint64_t frame, const PictureInputs& changes, std::uint32_t* pixels,
                          std::size_t pitch, int scale);

}  // namespace pc
