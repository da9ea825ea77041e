#include "pc/picture_inputs.h"

#include <algorithm>
#include <cstring>

namespace pc {

namespace {

// The registers that place and shape the cursor: a change of them redraws
// the cursor's cells only.
constexpr std::uint8_t kCursorStart = 0x0A;
constexpr std::uint8_t kCursorEnd = 0x0B;
constexpr std::uint8_t kCursorHigh = 0x0E;
constexpr std::uint8_t kCursorLow = 0x0F;

// Whether a cell in view has the blink bit: only then does blinking show.
bool BlinkInView(const std::vector<std::uint8_t>& cells) {
  for (std::size_t attribute = 1; attribute < cells.size(); attribute += 2) {
    if (cells[attribute] & Vga::kBlinkAttribute) return true;
  }
  return false;
}

// The cells in view, from the start address on, wrapping within the
// segment as the adapter's address counter does.
void CopyShown(const Vga& vga, std::vector<std::uint8_t>& cells) {
  const std::uint8_t* memory = vga.segmentData(Vga::kColourSegment);
  const std::size_t first = static_cast<std::uint16_t>(vga.latchedStartAddress() * 2);
  const std::size_t head = std::min(cells.size(), Vga::kSegmentBytes - first);
  std::memcpy(cells.data(), memory + first, head);
  std::memcpy(cells.data() + head, memory, cells.size() - head);
}

// The cell in view that the cursor registers point at, or kShownCells.
std::size_t CursorCell(std::uint16_t start, std::uint8_t high, std::uint8_t low) {
  const auto cell = static_cast<std::uint16_t>((high << 8 | low) - start);
  return std::min<std::size_t>(cell, PictureInputs::kShownCells);
}

}  // namespace

PictureRect Union(const PictureRect& a, const PictureRect& b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  const int left = std::min(a.x, b.x);
  const int top = std::min(a.y, b.y);
  const int right = std::max(a.x + a.width, b.x + b.width);
  const int bottom = std::max(a.y + a.height, b.y + b.height);
  return PictureRect{left, top, right - left, bottom - top};
}

void PictureInputs::Mark(std::size_t cell) {
  if (cell >= kShownCells) return;
  Span& span = changedCells_[cell / kColumns];
  const auto column = static_cast<std::uint8_t>(cell % kColumns);
  if (span.empty()) {
    span.first = span.last = column;
  } else {
    span.first = std::min(span.first, column);
    span.last = std::max(span.last, column);
  }
}

bool PictureInputs::Update(const Vga& vga, std::uint64_t frame) {
  bool all = !valid_;
  auto note = [&all](auto& kept, auto value) {
    if (kept != value) {
      kept = value;
      all = true;
    }
  };
  note(start_, vga.latchedStartAddress());
  note(rowScan_, vga.latchedRowScan());
  for (int i = 0; i < 16; ++i) note(colours_[i], vga.textColourRgb(i));
  note(border_, vga.overscanRgb());
  note(modeControl_, vga.modeControl());
  note(paletteSource_, vga.paletteAddressSource());

  bool cursorMoved = false;
  const std::size_t cursorBefore = CursorCell(start_, crtc_[kCursorHigh], crtc_[kCursorLow]);
  for (std::size_t i = 0; i < crtc_.size(); ++i) {
    const std::uint8_t value = vga.crtc(static_cast<std::uint8_t>(i));
    if (crtc_[i] == value) continue;
    crtc_[i] = value;
    if (i == kCursorStart || i == kCursorEnd || i == kCursorHigh || i == kCursorLow) {
      cursorMoved = true;
    } else {
      all = true;
    }
  }
  const bool cursorShown = vga.cursorShown(frame);
  if (cursorShown_ != cursorShown) {
    cursorShown_ = cursorShown;
    cursorMoved = true;
  }

  CopyShown(vga, shown_);
  const bool blinkHidden = vga.blinkHidden(frame) && BlinkInView(shown_);
  const bool blinkTurned = blinkHidden_ != blinkHidden;
  blinkHidden_ = blinkHidden;

  changedCells_.fill(Span{});
  allChanged_ = all;
  bool changed = all;
  if (!all) {
    for (std::size_t cell = 0; cell < kShownCells; ++cell) {
      const bool differs = shown_[2 * cell] != memory_[2 * cell] || shown_[2 * cell + 1] != memory_[2 * cell + 1];
      if (differs || (blinkTurned && (shown_[2 * cell + 1] & Vga::kBlinkAttribute))) {
        Mark(cell);
        changed = true;
      }
    }
    if (cursorMoved) {
      Mark(cursorBefore);
      Mark(CursorCell(start_, crtc_[kCursorHigh], crtc_[kCursorLow]));
      changed = true;
    }
  }
  memory_.swap(shown_);
  valid_ = true;
  return changed;
}

std::uint64_t PictureInputs::NextChangingFrame(const Vga& vga, std::uint64_t frame) {
  std::uint64_t next = kNever;
  const std::uint8_t* memory = vga.segmentData(Vga::kColourSegment);
  const std::uint16_t start = vga.latchedStartAddress();
  const std::size_t lastCell = vga.latchedRowScan() == 0 ? 25 * kColumns : kShownCells;
  if (vga.blinkEnabled()) {
    for (std::size_t cell = 0; cell < lastCell; ++cell) {
      if (memory[static_cast<std::uint16_t>((start + cell) * 2 + 1)] & Vga::kBlinkAttribute) {
        next = Vga::NextBlinkTurn(frame);
        break;
      }
    }
  }
  // A cursor whose first line lies below its last shows no line.
  const bool cursorOn = vga.cursorEnabled() && (vga.crtc(kCursorStart) & 0x1F) <= (vga.crtc(kCursorEnd) & 0x1F);
  if (cursorOn && CursorCell(start, vga.crtc(kCursorHigh), vga.crtc(kCursorLow)) < lastCell) {
    next = std::min(next, Vga::NextCursorTurn(frame));
  }
  return next;
}

}  // namespace pc
