// What the picture of a frame is made from (RenderPicture's inputs), so that
// a display draws a frame only when it can look different from the one it
// drew before: in the menu nothing changes for seconds, in a fade every frame.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "pc/vga.h"

namespace pc {

class PictureInputs {
 public:
  // 25 rows, and the row below them that a preset row scan brings in.
  static constexpr std::size_t kShownCells = 26 * 80;

  // Records the state `frame` is drawn from; true when it differs from the
  // state recorded last (always true the first time).
  bool Update(const Vga& vga, std::uint64_t frame);
  // The next Update reports a change (the display needs everything again).
  void Invalidate() { valid_ = false; }

 private:
  bool valid_ = false;
  std::vector<std::uint8_t> memory_ = std::vector<std::uint8_t>(kShownCells * 2);  // characters and attributes
  std::array<std::uint8_t, 0x19> crtc_{};
  std::array<std::uint32_t, 16> colours_{};
  std::uint32_t border_ = 0;
  std::uint16_t start_ = 0;
  std::uint8_t rowScan_ = 0;
  std::uint8_t modeControl_ = 0;
  bool paletteSource_ = false;
  bool blinkHidden_ = false;
  bool cursorShown_ = false;
};

}  // namespace pc
