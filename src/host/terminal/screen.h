// The emulated adapter's text screen as terminal character cells, and the
// bytes that bring a terminal from one frame to the next.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>

#include "host/terminal/capabilities.h"

namespace pc {
class Vga;
}

namespace host::terminal {

constexpr int kColumns = 80;
constexpr int kRows = 25;
constexpr int kCells = kColumns * kRows;

// One character cell as the terminal draws it.
struct Cell {
  std::uint32_t glyph = ' ';       // Unicode, never a control character
  std::uint32_t foreground = 0;    // 0xRRGGBB
  std::uint32_t background = 0;
  bool operator==(const Cell& other) const {
    return glyph == other.glyph && foreground == other.foreground && background == other.background;
  }
  bool operator!=(const Cell& other) const { return !(*this == other); }
};
using CellGrid = std::array<Cell, kCells>;

// The 25 rows of 80 cells the adapter shows in frame `frame`: display memory
// at B800h from the latched start address, moved down one row when the
// preset row scan is at least half a row (the terminal shows whole rows
// only), code page 437 as Unicode, colours through the attribute
// controller's palette and the DAC, the blink attribute as the adapter
// blinks it.
void ShownCells(const pc::Vga& vga, std::uint64_t frame, CellGrid& cells);

// The nearest of the colours 16-255 of the 256-colour palette (the 6x6x6
// cube and the grey ramp; 0-15 are left out since terminals differ there).
std::uint8_t Nearest256(std::uint32_t rgb);
// The nearest of the first `count` (8 or 16) ANSI colours, taken as the
// VGA's own 16 (the Linux console's, and near enough xterm's): ANSI order,
// red before blue.
std::uint8_t NearestAnsi(std::uint32_t rgb, int count);

// The rows of the view a terminal of `rows` rows shows: all 25, or the
// first 24 of them in a terminal of 24 rows (the 25th is blank at rest).
constexpr int kLeastRows = 24;

// Writes frames of cells to a terminal: only the cells that differ from the
// last frame written, each frame between the synchronized-output marks, in
// the colours and characters the terminal has. The 80x25 screen is centred
// in a larger terminal and shown without its last row in one of 24 rows; a
// smaller one gets a one-line request to enlarge it instead, cut to fit.
class ScreenEncoder {
 public:
  explicit ScreenEncoder(ColourMode mode) : ScreenEncoder(XtermCapabilities(mode)) {}
  explicit ScreenEncoder(Capabilities capabilities);

  // The terminal's size changed (or is first known); the next frame clears
  // the terminal and draws everything.
  void Resize(int columns, int rows);
  // What the terminal shows is unknown (after a suspend): redraw everything.
  void Invalidate() { redraw_ = true; }

  // Appends to `out` what brings the terminal from the last frame to
  // `cells`; nothing when they look the same.
  void Frame(const CellGrid& cells, std::string& out);

  bool fits() const { return columns_ >= kColumns && rows_ >= kLeastRows; }

 private:
  // A cell as drawn: colours as the terminal is told them (RGB or palette
  // index); a blank's foreground does not show, so it is kAnyColour.
  struct Drawn {
    std::uint32_t glyph;
    std::uint32_t foreground;
    std::uint32_t background;
    bool operator==(const Drawn& o) const {
      return glyph == o.glyph && foreground == o.foreground && background == o.background;
    }
    bool operator!=(const Drawn& o) const { return !(*this == o); }
  };
  static constexpr std::uint32_t kAnyColour = 0xFFFFFFFF;
  static constexpr std::uint32_t kUnknown = 0xFFFFFFFE;

  Drawn ToDrawn(const Cell& cell);
  std::uint32_t ColourCode(std::uint32_t rgb, bool foreground);
  void AppendColour(std::uint32_t code, bool foreground, std::string& out) const;
  void AppendPen(const Drawn& cell, std::string& out);
  void AppendCell(const Drawn& cell, std::string& out);
  void AppendGlyph(std::uint32_t glyph, std::string& out);
  void MoveTo(int column, int row, std::string& out);
  void ResetPen(std::string& out);
  void AppendRequest(std::string& out) const;

  Capabilities capabilities_;
  ColourMode mode_;
  int columns_ = kColumns;
  int rows_ = kRows;
  bool redraw_ = true;
  bool requestShown_ = false;
  std::array<Drawn, kCells> shown_{};
  std::uint32_t penForeground_ = kUnknown;
  std::uint32_t penBackground_ = kUnknown;
  bool penBold_ = false;
  bool penLineDrawing_ = false;
  int cursorColumn_ = -1;  // where the next glyph lands, -1 unknown
  int cursorRow_ = -1;
  std::unordered_map<std::uint32_t, std::uint8_t> nearest_[2];  // RGB to palette index: backgrounds, foregrounds
};

}  // namespace host::terminal
