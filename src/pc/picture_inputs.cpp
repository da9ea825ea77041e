#include "pc/picture_inputs.h"

#include <algorithm>
#include <cstring>

namespace pc {

namespace {

// Whether a cell in view has the blink bit: only then does blinking show.
bool BlinkInView(const std::vector<std::uint8_t>& cells) {
  for (std::size_t attribute = 1; attribute < cells.size(); attribute += 2) {
    if (cells[attribute] & 0x80) return true;
  }
  return false;
}

}  // namespace

bool PictureInputs::Update(const Vga& vga, std::uint64_t frame) {
  bool changed = !valid_;
  auto note = [&changed](auto& kept, auto value) {
    if (kept != value) {
      kept = value;
      changed = true;
    }
  };
  // The cells in view, from the start address on, wrapping within the
  // segment as the adapter's address counter does.
  const std::uint8_t* memory = vga.segmentData(Vga::kColourSegment);
  const std::size_t first = static_cast<std::uint16_t>(vga.latchedStartAddress() * 2);
  const std::size_t head = std::min(memory_.size(), Vga::kSegmentBytes - first);
  if (std::memcmp(memory_.data(), memory + first, head) != 0 ||
      std::memcmp(memory_.data() + head, memory, memory_.size() - head) != 0) {
    std::memcpy(memory_.data(), memory + first, head);
    std::memcpy(memory_.data() + head, memory, memory_.size() - head);
    changed = true;
  }
  for (std::size_t i = 0; i < crtc_.size(); ++i) note(crtc_[i], vga.crtc(static_cast<std::uint8_t>(i)));
  for (int i = 0; i < 16; ++i) note(colours_[i], vga.textColourRgb(i));
  note(border_, vga.overscanRgb());
  note(start_, vga.latchedStartAddress());
  note(rowScan_, vga.latchedRowScan());
  note(modeControl_, vga.modeControl());
  note(paletteSource_, vga.paletteAddressSource());
  note(blinkHidden_, vga.blinkHidden(frame) && BlinkInView(memory_));
  note(cursorShown_, vga.cursorShown(frame));
  valid_ = true;
  return changed;
}

}  // namespace pc
