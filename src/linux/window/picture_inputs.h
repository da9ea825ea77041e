// What the picture of a frame is made from (pc::RenderPicture's inputs), so
// that a window draws a frame only when it can look different from the one
// before: in the menu nothing changes for seconds, in a fade every frame.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "pc/vga.h"

namespace zenobra {

class PictureInputs {
 public:
  // 25 rows, and the row below them that a preset row scan brings in.
  static constexpr std::size_t kShownCells = 26 * 80;

  // Records the state `frame` is drawn from; true when it differs from the
  // state recorded last (always true the first time).
  bool Update(const pc::Vga& vga, std::uint64_t frame);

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

}  // namespace zenobra
