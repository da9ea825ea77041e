#include "linux/window/picture_inputs.h"

#include <cstring>

namespace zenobra {

namespace {

// The VGA's blink counter, as the picture uses it: the blinking foreground
// is off in the second 16 frames of 32, the cursor on in the first 8 of 16.
constexpr std::uint64_t kBlinkFrames = 16;
constexpr std::uint64_t kCursorBlinkFrames = 8;
constexpr std::uint8_t kCursorOff = 0x20;
constexpr int kShownCells = 81 * 80;  // 25 rows, and one more under a preset row scan

// Whether a cell in view has the blink bit: only then does blinking show.
bool BlinkInView(const std::uint8_t* memory, std::uint16_t start) {
  for (int cell = 0; cell < kShownCells; ++cell) {
    const std::uint16_t attribute = static_cast<std::uint16_t>(static_cast<std::uint16_t>(start + cell) * 2 + 1);
    if (memory[attribute] & 0x80) return true;
  }
  return false;
}

}  // namespace

bool PictureInputs::Update(const pc::Vga& vga, std::uint64_t frame) {
  bool changed = !valid_;
  auto note = [&changed](auto& kept, auto value) {
    if (kept != value) {
      kept = value;
      changed = true;
    }
  };
  const std::uint8_t* memory = vga.segmentData(pc::Vga::kColourSegment);
  if (std::memcmp(memory_.data(), memory, memory_.size()) != 0) {
    std::memcpy(memory_.data(), memory, memory_.size());
    changed = true;
  }
  for (std::size_t i = 0; i < crtc_.size(); ++i) note(crtc_[i], vga.crtc(static_cast<std::uint8_t>(i)));
  for (int i = 0; i < 16; ++i) note(colours_[i], vga.textColourRgb(i));
  note(border_, vga.dacRgb(vga.attributeRegister(0x11)));
  note(start_, vga.latchedStartAddress());
  note(rowScan_, vga.latchedRowScan());
  note(modeControl_, vga.modeControl());
  note(paletteSource_, vga.paletteAddressSource());
  note(blinkHidden_, vga.blinkEnabled() && (frame / kBlinkFrames) % 2 == 1 && BlinkInView(memory, start_));
  note(cursorShown_, (vga.crtc(0x0A) & kCursorOff) == 0 && (frame / kCursorBlinkFrames) % 2 == 0);
  valid_ = true;
  return changed;
}

}  // namespace zenobra
