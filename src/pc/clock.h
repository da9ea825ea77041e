// The VGA's frame clock in mode 3 (720x400 text, 70.087 Hz). Emulated time is
// counted in dots of the 28.322 MHz pixel clock.
#pragma once

#include <cstdint>

namespace pc {

using Dots = std::uint64_t;

constexpr Dots kDotsPerLine = 900;    // 100 character clocks of 9 dots
constexpr Dots kLinesPerFrame = 449;
constexpr Dots kDotsPerFrame = kDotsPerLine * kLinesPerFrame;
constexpr Dots kDisplayedLines = 400;
constexpr Dots kRetraceStartLine = 412;  // vertical sync, lines 412-413
constexpr Dots kRetraceLines = 2;
constexpr double kDotClockHz = 28.322e6;
constexpr Dots kPortAccessDots = 28;  // about 1 us

// Frame 0's displayed lines start at time 0; frame F (F >= 1) begins with the
// retrace at RetraceStart(F) and its displayed lines start at DisplayStart(F).
constexpr Dots DisplayStart(std::uint64_t frame) { return frame * kDotsPerFrame; }
constexpr Dots RetraceStart(std::uint64_t frame) {
  return (frame - 1) * kDotsPerFrame + kRetraceStartLine * kDotsPerLine;
}
constexpr Dots RetraceEnd(std::uint64_t frame) {
  return RetraceStart(frame) + kRetraceLines * kDotsPerLine;
}

}  // namespace pc
