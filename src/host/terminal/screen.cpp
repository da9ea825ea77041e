#include "host/terminal/screen.h"

#include <cstdlib>
#include <cstring>
#include <utility>

#include "pc/cp437.h"
#include "pc/vga.h"

namespace host::terminal {
namespace {

// Mode 3: 16 scan lines a character row, 80 cells a row.
constexpr unsigned kScanLinesPerRow = 16;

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
  if (c < 0x20 || (c >= 0x7F && c < 0xA0) || c == 0xA0) return ' ';
  return c;
}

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
  int grey = (mean - 3) / 10;
  if (grey < 0) grey = 0;
  if (grey > 23) grey = 23;
  const int level = 8 + 10 * grey;
  const int greyDistance = distance(level, level, level);
  return static_cast<std::uint8_t>(greyDistance < cubeDistance ? 232 + grey : cubeIndex);
}

std::uint8_t NearestAnsi(std::uint32_t rgb, int count) {
  static constexpr std::uint32_t kAnsi[16] = {
      0x000000, 0xAA0000, 0x00AA00, 0xAA5500, 0x0000AA, 0xAA00AA, 0x00AAAA, 0xAAAAAA,
      0x555555, 0xFF5555, 0x55FF55, 0xFFFF55, 0x5555FF, 0xFF55FF, 0x55FFFF, 0xFFFFFF,
  };
  int best = 0;
  long bestDistance = -1;
  for (int i = 0; i < count; ++i) {
    long distance = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
      const long d = static_cast<long>(rgb >> shift & 0xFF) - static_cast<long>(kAnsi[i] >> shift & 0xFF);
      distance += d * d;
    }
    if (bestDistance < 0 || distance < bestDistance) {
      best = i;
      bestDistance = distance;
    }
  }
  return static_cast<std::uint8_t>(best);
}

ScreenEncoder::ScreenEncoder(Capabilities capabilities)
    : capabilities_(std::move(capabilities)), mode_(capabilities_.colours) {}

void ScreenEncoder::Resize(int columns, int rows) {
  columns_ = columns;
  rows_ = rows;
  redraw_ = true;
  requestShown_ = false;
}

std::uint32_t ScreenEncoder::ColourCode(std::uint32_t rgb, bool foreground) {
  if (mode_ == ColourMode::TrueColour) return rgb;
  if (mode_ == ColourMode::None) {
    // Only how bright it is counts: reverse video shows the brighter one.
    return (rgb >> 16 & 0xFF) * 3 + (rgb >> 8 & 0xFF) * 6 + (rgb & 0xFF);
  }
  auto& nearest = nearest_[foreground ? 1 : 0];
  auto found = nearest.find(rgb);
  if (found != nearest.end()) return found->second;
  std::uint8_t index = 0;
  switch (mode_) {
    case ColourMode::Palette256: index = Nearest256(rgb); break;
    case ColourMode::Palette16: index = NearestAnsi(rgb, 16); break;
    default:  // Palette8: the bright foregrounds through bold
      index = NearestAnsi(rgb, foreground && !capabilities_.bold.empty() ? 16 : 8);
      break;
  }
  nearest.emplace(rgb, index);
  return index;
}

ScreenEncoder::Drawn ScreenEncoder::ToDrawn(const Cell& cell) {
  Drawn drawn{cell.glyph, ColourCode(cell.foreground, true), ColourCode(cell.background, false)};
  if (mode_ == ColourMode::None) {
    // One bit: reversed where the background is the brighter, or bright
    // enough to stand out from the black around it (a highlight bar).
    constexpr std::uint32_t kBrightBackground = 512;  // of 2550, white
    const bool reversed = drawn.background > drawn.foreground || drawn.background >= kBrightBackground;
    drawn.background = reversed ? 1 : 0;
    drawn.foreground = 0;
  }
  if (drawn.glyph == ' ') drawn.foreground = kAnyColour;
  return drawn;
}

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

void ScreenEncoder::ResetPen(std::string& out) {
  if (penLineDrawing_) out += capabilities_.endLineDrawing;
  out += capabilities_.reset;
  penForeground_ = penBackground_ = kUnknown;
  penBold_ = false;
  penLineDrawing_ = false;
}

void ScreenEncoder::AppendPen(const Drawn& cell, std::string& out) {
  bool background = cell.background != penBackground_;
  bool foreground = cell.foreground != kAnyColour && cell.foreground != penForeground_;
  if (!background && !foreground) return;
  switch (mode_) {
    case ColourMode::TrueColour:
    case ColourMode::Palette256:
      out += "\x1b[";
      if (background) AppendColour(cell.background, false, out);
      if (background && foreground) out += ';';
      if (foreground) AppendColour(cell.foreground, true, out);
      out += 'm';
      break;
    case ColourMode::Palette16:
      if (background) out += capabilities_.backgrounds[cell.background];
      if (foreground) out += capabilities_.foregrounds[cell.foreground];
      break;
    case ColourMode::Palette8:
      if (foreground && (cell.foreground >= 8) != penBold_) {
        // Bold goes off only with everything else.
        if (penBold_) {
          ResetPen(out);
          background = true;
        } else {
          out += capabilities_.bold;
          penBold_ = true;
        }
      }
      if (background) out += capabilities_.backgrounds[cell.background];
      if (foreground) out += capabilities_.foregrounds[cell.foreground & 7];
      break;
    case ColourMode::None:
      if (background) {
        if (penBackground_ != kUnknown || cell.background != 0) ResetPen(out);
        if (cell.background != 0) out += capabilities_.reverse;
        background = true;
      }
      foreground = false;
      break;
  }
  if (background) penBackground_ = cell.background;
  if (foreground) penForeground_ = cell.foreground;
}

void ScreenEncoder::AppendGlyph(std::uint32_t glyph, std::string& out) {
  if (capabilities_.glyphs.empty()) {
    pc::AppendUtf8(glyph, out);
    return;
  }
  const Glyph* found = nullptr;
  if (glyph >= 0x80) {
    const auto entry = capabilities_.glyphs.find(glyph);
    if (entry != capabilities_.glyphs.end()) found = &entry->second;
  }
  const bool lineDrawing = found != nullptr && found->lineDrawing;
  if (lineDrawing != penLineDrawing_) {
    out += lineDrawing ? capabilities_.startLineDrawing : capabilities_.endLineDrawing;
    penLineDrawing_ = lineDrawing;
  }
  if (found != nullptr) {
    out += found->bytes;
  } else {
    out += glyph < 0x80 ? static_cast<char>(glyph) : '?';
  }
}

void ScreenEncoder::AppendCell(const Drawn& cell, std::string& out) {
  AppendPen(cell, out);
  AppendGlyph(cell.glyph, out);
  // After the terminal's last column the cursor waits to wrap: its place is
  // then not worth guessing.
  cursorColumn_ = cursorColumn_ + 1 < columns_ ? cursorColumn_ + 1 : -1;
}

void ScreenEncoder::MoveTo(int column, int row, std::string& out) {
  if (row == cursorRow_ && column == cursorColumn_) return;
  if (!capabilities_.cursorAddress.empty()) {
    out += CursorAddress(capabilities_.cursorAddress, row, column);
  } else if (row == cursorRow_ && cursorColumn_ >= 0 && column > cursorColumn_) {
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

// The longest of the requests that fits the terminal's width, cut to it if
// none does.
void ScreenEncoder::AppendRequest(std::string& out) const {
  std::string size;
  AppendNumber(static_cast<unsigned>(columns_), size);
  size += 'x';
  AppendNumber(static_cast<unsigned>(rows_), size);
  const std::string requests[] = {
      "zenobra needs a terminal of 80x24 or more: please enlarge this one (now " + size + ").",
      "zenobra needs 80x24 or more: please enlarge the terminal (now " + size + ").",
      "Please enlarge the terminal to 80x24 (now " + size + ").",
      "Enlarge to 80x24 (now " + size + ")",
      "Enlarge to 80x24",
  };
  std::string request = requests[4];
  for (const std::string& candidate : requests) {
    if (columns_ <= 0 || candidate.size() <= static_cast<std::size_t>(columns_)) {
      request = candidate;
      break;
    }
  }
  if (columns_ > 0 && request.size() > static_cast<std::size_t>(columns_)) request.resize(static_cast<std::size_t>(columns_));
  out += request;
}

void ScreenEncoder::Frame(const CellGrid& cells, std::string& out) {
  constexpr char kBegin[] = "\x1b[?2026h";
  constexpr char kEnd[] = "\x1b[?2026l";
  if (!fits()) {
    if (requestShown_) return;
    out += kBegin;
    ResetPen(out);
    out += capabilities_.clear;
    cursorColumn_ = cursorRow_ = -1;
    MoveTo(0, 0, out);
    AppendRequest(out);
    out += kEnd;
    requestShown_ = true;
    redraw_ = true;
    cursorColumn_ = cursorRow_ = -1;
    return;
  }

  std::array<Drawn, kCells> next;
  for (int i = 0; i < kCells; ++i) next[static_cast<std::size_t>(i)] = ToDrawn(cells[static_cast<std::size_t>(i)]);

  const std::size_t begin = out.size();
  out += kBegin;
  const std::size_t header = out.size();
  if (redraw_) {
    ResetPen(out);
    out += capabilities_.clear;
    cursorColumn_ = cursorRow_ = -1;
  }
  const int shownRows = rows_ < kRows ? rows_ : kRows;
  const int left = (columns_ - kColumns) / 2;
  const int top = (rows_ - shownRows) / 2;
  // Rewriting a few unchanged cells is cheaper than moving past them.
  constexpr int kLongestGap = 3;
  for (int row = 0; row < shownRows; ++row) {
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
        int unchanged = 0;
        while (column + unchanged < kColumns && !changed(column + unchanged) && unchanged <= kLongestGap) ++unchanged;
        if (unchanged > kLongestGap || column + unchanged == kColumns) break;
        while (unchanged-- > 0) AppendCell(next[base + column++], out);
      }
    }
  }
  if (out.size() == header && !redraw_) {
    out.resize(begin);  // nothing changed: nothing is sent
    return;
  }
  out += kEnd;
  shown_ = next;
  redraw_ = false;
}

}  // namespace host::terminal
