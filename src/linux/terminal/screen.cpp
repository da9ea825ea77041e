/*
 * Turns the emulated VGA's text page into the escape sequences that bring a terminal's picture up
 * to date. ShownCells reads display memory into a grid of glyphs and RGB colours;
 * ScreenEncoder::Frame reduces that grid to what the terminal can show, compares it with the last
 * grid sent and appends the differences. Between frames the encoder remembers the terminal's pen
 * colours and cursor place, so the output of each call must reach the terminal whole and in order.
 * Resize makes the next frame a full redraw.
 */
#include "linux/terminal/screen.h"

#include <cstdlib>
#include <cstring>

#include "pc/cp437.h"
#include "pc/vga.h"

namespace zenobra::terminal {
namespace {

// Mode 3: 16 scan lines a character row, 80 cells a row.
constexpr unsigned kScanLinesPerRow = 16;

// Digits come out lowest first and are copied back in reverse; the do loop makes 0 give one digit.
void AppendNumber(unsigned n, std::string& out) {
  char digits[12];
  int length = 0;
  do {
    digits[length++] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n != 0);
  while (length > 0) out += digits[--length];
}

// What the terminal is given for a glyph: blanks as a plain space, and a
// space for anything a terminal would take as a control character.
std::uint32_t TerminalGlyph(std::uint32_t c) {
  // U+00A0 becomes a plain space too, so that ToDrawn's test for ' ' catches it.
  if (c < 0x20 || (c >= 0x7F && c < 0xA0) || c == 0xA0) return ' ';
  return c;
}

// Channel levels of the 6x6x6 colour cube, palette entries 16 to 231.
constexpr std::uint8_t kCubeLevels[6] = {0, 95, 135, 175, 215, 255};

// A terminal shows whole rows only: a preset row scan of half a row or more
// shows the picture from the next row.
bool ShowsNextRow(const pc::Vga& vga) { return vga.latchedRowScan() * 2 >= kScanLinesPerRow; }

}  // namespace

void ShownCells(const pc::Vga& vga, std::uint64_t frame, CellGrid& cells) {
  if (!vga.paletteAddressSource()) {
    // The palette belongs to the CPU: the screen shows the overscan colour.
    cells.fill(Cell{' ', vga.overscanRgb(), vga.overscanRgb()});
    return;
  }
  const std::uint8_t* memory = vga.segmentData(pc::Vga::kColourSegment);
  std::uint32_t start = vga.latchedStartAddress();
  // The start address counts cells, not bytes, so one row down is kColumns. A preset row scan of 8
  // already moves the picture, 7 does not.
  if (ShowsNextRow(vga)) start += kColumns;

  std::uint32_t palette[16];
  for (int i = 0; i < 16; ++i) palette[i] = vga.textColourRgb(i);
  const bool blink = vga.blinkEnabled();
  const bool blinkHidden = vga.blinkHidden(frame);

  for (int i = 0; i < kCells; ++i) {
    // Display memory is addressed in 16-bit cells that wrap around the segment.
    const std::uint32_t offset = ((start + static_cast<std::uint32_t>(i)) * 2) & 0xFFFF;
    const std::uint8_t character = memory[offset];
    const std::uint8_t attribute = memory[offset + 1];
    int foreground = attribute & 0x0F;
    int background = attribute >> 4;
    bool hidden = false;
    if (blink) {
      // With blinking on, attribute bit 7 means blink and only eight backgrounds remain: 9Fh is
      // white on colour 1, blanked in the hidden phase.
      hidden = (background & 0x08) != 0 && blinkHidden;
      background &= 0x07;
    }
    Cell& cell = cells[static_cast<std::size_t>(i)];
    cell.background = palette[background];
    if (hidden) {
      cell.glyph = ' ';
      cell.foreground = cell.background;
    } else {
      cell.glyph = TerminalGlyph(pc::Cp437ToUnicode(character));
      cell.foreground = palette[foreground];
    }
  }
}

ColourMode ColourModeFrom(const char* colorterm) {
  // A null pointer is accepted and gives the 256-colour palette.
  if (colorterm != nullptr && (std::strcmp(colorterm, "truecolor") == 0 || std::strcmp(colorterm, "24bit") == 0)) {
    return ColourMode::TrueColour;
  }
  return ColourMode::Palette256;
}

// Finds the best cube entry and the best grey, then takes the closer. For AA5500h (170, 85, 0) the
// cube levels are 175, 95, 0: index 16 + 36*3 + 6*1 + 0 = 130, squared distance 125. The grey of
// level 88 is 14477 away, so 130 wins.
std::uint8_t Nearest256(std::uint32_t rgb) {
  const int channel[3] = {static_cast<int>(rgb >> 16 & 0xFF), static_cast<int>(rgb >> 8 & 0xFF),
                          static_cast<int>(rgb & 0xFF)};
  auto distance = [&](int r, int g, int b) {
    return (r - channel[0]) * (r - channel[0]) + (g - channel[1]) * (g - channel[1]) +
           (b - channel[2]) * (b - channel[2]);
  };
  int cube[3];
  for (int c = 0; c < 3; ++c) {
    int best = 0;
    for (int level = 1; level < 6; ++level) {
      if (std::abs(kCubeLevels[level] - channel[c]) < std::abs(kCubeLevels[best] - channel[c])) best = level;
    }
    cube[c] = best;
  }
  const int cubeIndex = 16 + 36 * cube[0] + 6 * cube[1] + cube[2];
  const int cubeDistance = distance(kCubeLevels[cube[0]], kCubeLevels[cube[1]], kCubeLevels[cube[2]]);

  // The grey ramp: 232 + i shows level 8 + 10 i.
  const int mean = (channel[0] + channel[1] + channel[2]) / 3;
  // Taking off 3 rounds to the nearest step: a mean of 12 gives level 8, 13 gives 18. White's mean
  // of 255 gives 25, which must be held at 23 because 232 + 23 is the last palette index.
  int grey = (mean - 3) / 10;
  if (grey < 0) grey = 0;
  if (grey > 23) grey = 23;
  const int level = 8 + 10 * grey;
  const int greyDistance = distance(level, level, level);
  return static_cast<std::uint8_t>(greyDistance < cubeDistance ? 232 + grey : cubeIndex);
}

void ScreenEncoder::Resize(int columns, int rows) {
  columns_ = columns;
  rows_ = rows;
  redraw_ = true;
  // Lets a terminal that is still too small get the request again with its new size.
  requestShown_ = false;
}

std::uint32_t ScreenEncoder::ColourCode(std::uint32_t rgb) {
  if (mode_ == ColourMode::TrueColour) return rgb;
  auto found = nearest_.find(rgb);
  if (found != nearest_.end()) return found->second;
  const std::uint8_t index = Nearest256(rgb);
  nearest_.emplace(rgb, index);
  return index;
}

// Cells are compared in this form, so a change the terminal could not show costs no output: two
// RGB values with the same palette index are equal, and a blank's foreground does not count.
ScreenEncoder::Drawn ScreenEncoder::ToDrawn(const Cell& cell) {
  Drawn drawn{cell.glyph, ColourCode(cell.foreground), ColourCode(cell.background)};
  if (drawn.glyph == ' ') drawn.foreground = kAnyColour;
  return drawn;
}

// Adds parameters only; AppendCell puts the escape and the final 'm' around them, so both colours
// can share one sequence.
void ScreenEncoder::AppendColour(std::uint32_t code, bool foreground, std::string& out) const {
  out += foreground ? "38;" : "48;";
  if (mode_ == ColourMode::TrueColour) {
    out += "2;";
    AppendNumber(code >> 16 & 0xFF, out);
    out += ';';
    AppendNumber(code >> 8 & 0xFF, out);
    out += ';';
    AppendNumber(code & 0xFF, out);
  } else {
    out += "5;";
    AppendNumber(code, out);
  }
}

// Writes at the cursor, so MoveTo must have placed it. Colours are sent only where they differ
// from the pen.
void ScreenEncoder::AppendCell(const Drawn& cell, std::string& out) {
  const bool background = cell.background != penBackground_;
  const bool foreground = cell.foreground != kAnyColour && cell.foreground != penForeground_;
  if (background || foreground) {
    out += "\x1b[";
    if (background) AppendColour(cell.background, false, out);
    if (background && foreground) out += ';';
    if (foreground) AppendColour(cell.foreground, true, out);
    out += 'm';
    if (background) penBackground_ = cell.background;
    if (foreground) penForeground_ = cell.foreground;
  }
  pc::AppendUtf8(cell.glyph, out);
  // After the terminal's last column the cursor waits to wrap: its place is
  // then not worth guessing.
  cursorColumn_ = cursorColumn_ + 1 < columns_ ? cursorColumn_ + 1 : -1;
}

void ScreenEncoder::MoveTo(int column, int row, std::string& out) {
  if (row == cursorRow_ && column == cursorColumn_) return;
  // A relative move needs a known column. From column 10 to 14 it sends ESC [4C, to 11 just ESC
  // [C. Absolute positions count from 1, and a column left out means the first.
  if (row == cursorRow_ && cursorColumn_ >= 0 && column > cursorColumn_) {
    out += "\x1b[";
    if (column - cursorColumn_ > 1) AppendNumber(static_cast<unsigned>(column - cursorColumn_), out);
    out += 'C';
  } else {
    out += "\x1b[";
    AppendNumber(static_cast<unsigned>(row + 1), out);
    if (column > 0) {
      out += ';';
      AppendNumber(static_cast<unsigned>(column + 1), out);
    }
    out += 'H';
  }
  cursorColumn_ = column;
  cursorRow_ = row;
}

void ScreenEncoder::Frame(const CellGrid& cells, std::string& out) {
  constexpr char kBegin[] = "\x1b[?2026h";
  constexpr char kEnd[] = "\x1b[?2026l";
  if (!fits()) {
    if (requestShown_) return;
    std::string request = "zenobra needs a terminal of 80x25 or more: please enlarge this one (now ";
    AppendNumber(static_cast<unsigned>(columns_), request);
    request += 'x';
    AppendNumber(static_cast<unsigned>(rows_), request);
    request += ").";
    // Cut to one row so that the text does not wrap.
    if (columns_ > 0 && request.size() > static_cast<std::size_t>(columns_)) request.resize(static_cast<std::size_t>(columns_));
    out += kBegin;
    out += "\x1b[0m\x1b[2J\x1b[H";
    out += request;
    out += kEnd;
    requestShown_ = true;
    // The request has wiped the picture, so shown_ no longer tells what is on the terminal.
    redraw_ = true;
    penForeground_ = penBackground_ = kUnknown;
    cursorColumn_ = cursorRow_ = -1;
    return;
  }

  std::array<Drawn, kCells> next;
  for (int i = 0; i < kCells; ++i) next[static_cast<std::size_t>(i)] = ToDrawn(cells[static_cast<std::size_t>(i)]);

  const std::size_t begin = out.size();
  out += kBegin;
  const std::size_t header = out.size();
  if (redraw_) {
    // Attributes are reset before the clear, because many terminals erase with the current
    // background colour.
    out += "\x1b[0m\x1b[2J";
    penForeground_ = penBackground_ = kUnknown;
    cursorColumn_ = cursorRow_ = -1;
  }
  const int left = (columns_ - kColumns) / 2;
  const int top = (rows_ - kRows) / 2;
  // Rewriting a few unchanged cells is cheaper than moving past them.
  constexpr int kLongestGap = 3;
  for (int row = 0; row < kRows; ++row) {
    const std::size_t base = static_cast<std::size_t>(row * kColumns);
    auto changed = [&](int column) { return redraw_ || next[base + column] != shown_[base + column]; };
    int column = 0;
    while (column < kColumns) {
      if (!changed(column)) {
        ++column;
        continue;
      }
      MoveTo(left + column, top + row, out);
      while (column < kColumns) {
        if (changed(column)) {
          AppendCell(next[base + column++], out);
          continue;
        }
        // Changes at columns 10 and 14 leave a gap of 3, which is rewritten; at 10 and 15 the gap
        // is 4, and the outer loop moves past it. An unchanged rest of the row is not rewritten.
        int unchanged = 0;
        while (column + unchanged < kColumns && !changed(column + unchanged) && unchanged <= kLongestGap) ++unchanged;
        if (unchanged > kLongestGap || column + unchanged == kColumns) break;
        while (unchanged-- > 0) AppendCell(next[base + column++], out);
      }
    }
  }
  // Only the begin mark was added, so it is taken back; what the caller already had in out stays.
  if (out.size() == header && !redraw_) {
    out.resize(begin);  // nothing changed: nothing is sent
    return;
  }
  out += kEnd;
  shown_ = next;
  redraw_ = false;
}

}  // namespace zenobra::terminal
