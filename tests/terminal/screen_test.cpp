// The terminal renderer against a pty read by a terminal emulator: what the
// adapter shows must be what the terminal shows, cell for cell.
#include "host/terminal/screen.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "host/terminal/tty.h"
#include "pc/cp437.h"
#include "pc/vga.h"
#include "pty_terminal.h"
#include "sgr.h"

namespace host::terminal {
namespace {

constexpr std::uint16_t kSegment = pc::Vga::kColourSegment;

void Put(pc::Vga& vga, int cell, std::uint8_t character, std::uint8_t attribute) {
  vga.WriteMemory(kSegment, static_cast<std::uint16_t>(cell * 2), character);
  vga.WriteMemory(kSegment, static_cast<std::uint16_t>(cell * 2 + 1), attribute);
}

// Latches a view as the program's SetScanPos leads the adapter to.
void ShowScanLine(pc::Vga& vga, unsigned scanLine) {
  const unsigned start = scanLine / 16 * 80;
  vga.SetCrtc(0x0C, static_cast<std::uint8_t>(start >> 8));
  vga.SetCrtc(0x0D, static_cast<std::uint8_t>(start & 0xFF));
  vga.LatchStartAddress();
  vga.SetCrtc(0x08, static_cast<std::uint8_t>(scanLine % 16));
  vga.LatchRowScan();
}

// Writes attribute controller register `index` as the CPU does.
void SetAttribute(pc::Vga& vga, std::uint8_t index, std::uint8_t value) {
  vga.In(0x3DA, 0);  // resets the address/data flip-flop
  vga.Out(0x3C0, static_cast<std::uint8_t>(0x20 | index));
  vga.Out(0x3C0, value);
}

// The renderer writing to a pty of the given size, as the host does.
struct Rig {
  Rig(ColourMode mode, int columns = kColumns, int rows = kRows)
      : Rig(XtermCapabilities(mode), columns, rows) {}
  Rig(const Capabilities& capabilities, int columns = kColumns, int rows = kRows)
      : pty(columns, rows), tty(pty.fd(), pty.fd()), encoder(capabilities) {
    int c = 0, r = 0;
    EXPECT_TRUE(tty.Size(c, r));
    encoder.Resize(c, r);
  }
  // Draws frame `frame`; returns the bytes the terminal got.
  std::string Draw(std::uint64_t frame = 0) {
    ShownCells(vga, frame, cells);
    std::string out;
    encoder.Frame(cells, out);
    EXPECT_TRUE(tty.Write(out));
    // A frame ends with its end mark; an unchanged one is nothing at all.
    const std::string got = out.empty() ? pty.Drain() : pty.TakeFrame();
    EXPECT_EQ(got, out);
    return got;
  }
  pc::Vga vga;
  PtyTerminal pty;
  Tty tty;
  ScreenEncoder encoder;
  CellGrid cells{};
};

std::uint32_t Glyph(std::uint8_t code) {
  const std::uint32_t c = pc::Cp437ToUnicode(code);
  return c == 0xA0 ? ' ' : c;  // a blank is sent as a space
}

std::uint32_t Shown(std::uint32_t glyph) { return glyph == 0 ? ' ' : glyph; }

TEST(TerminalScreen, EveryCharacterAndColourReadsBack) {
  Rig rig(ColourMode::TrueColour);
  for (int cell = 0; cell < kCells; ++cell) {
    Put(rig.vga, cell, static_cast<std::uint8_t>(cell), static_cast<std::uint8_t>((cell * 7 + cell / 256) & 0x7F));
  }
  ShowScanLine(rig.vga, 0);
  rig.Draw();
  for (int cell = 0; cell < kCells; ++cell) {
    const std::uint8_t code = static_cast<std::uint8_t>(cell);
    const std::uint8_t attribute = static_cast<std::uint8_t>((cell * 7 + cell / 256) & 0x7F);
    const auto got = rig.pty.Cell(cell % kColumns, cell / kColumns);
    ASSERT_EQ(Shown(got.glyph), Glyph(code)) << "code " << int(code) << " at cell " << cell;
    ASSERT_EQ(got.background, rig.vga.textColourRgb(attribute >> 4)) << "cell " << cell;
    if (Glyph(code) != ' ') {
      ASSERT_TRUE(got.rgbForeground);
      ASSERT_EQ(got.foreground, rig.vga.textColourRgb(attribute & 0x0F)) << "cell " << cell;
    }
  }
}

TEST(TerminalScreen, DisplayBytesNeverBecomeControlCharacters) {
  Rig rig(ColourMode::TrueColour);
  const std::uint8_t controls[] = {0x00, 0x07, 0x08, 0x09, 0x0A, 0x0D, 0x1B, 0x7F, 0x01, 0x1F, 0x9B, 0xFF};
  for (int cell = 0; cell < kCells; ++cell) {
    const std::uint8_t code = cell < 33 ? static_cast<std::uint8_t>(cell == 32 ? 0x7F : cell)
                                        : controls[cell % sizeof controls];
    Put(rig.vga, cell, code, static_cast<std::uint8_t>(cell % 0x80));
  }
  ShowScanLine(rig.vga, 0);
  const std::string bytes = rig.Draw();

  // Outside the renderer's own CSI sequences there are only printable
  // characters: no C0 control, no DEL and no C1 control in UTF-8.
  for (std::size_t i = 0; i < bytes.size();) {
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (c == 0x1B) {
      ASSERT_LT(i + 1, bytes.size());
      ASSERT_EQ(bytes[i + 1], '[') << "at byte " << i;
      i += 2;
      while (i < bytes.size() && bytes[i] >= 0x20 && bytes[i] <= 0x3F) ++i;
      ASSERT_LT(i, bytes.size());
      ASSERT_GE(bytes[i], 0x40) << "at byte " << i;
      ASSERT_LE(bytes[i], 0x7E) << "at byte " << i;
      ++i;
      continue;
    }
    ASSERT_GE(c, 0x20) << "control byte at " << i;
    ASSERT_NE(c, 0x7F) << "DEL at " << i;
    if (c == 0xC2) {
      ASSERT_LT(i + 1, bytes.size());
      ASSERT_GE(static_cast<unsigned char>(bytes[i + 1]), 0xA0) << "C1 control at " << i;
    }
    ++i;
  }
  // And each shows as its glyph: 01h a smiling face, 7Fh a house.
  EXPECT_EQ(rig.pty.Cell(1, 0).glyph, 0x263Au);
  EXPECT_EQ(rig.pty.Cell(13, 0).glyph, 0x266Au);
  EXPECT_EQ(rig.pty.Cell(27, 0).glyph, 0x2190u);
  EXPECT_EQ(rig.pty.Cell(32, 0).glyph, 0x2302u);
  EXPECT_EQ(Shown(rig.pty.Cell(0, 0).glyph), static_cast<std::uint32_t>(' '));
}

TEST(TerminalScreen, ViewFollowsTheLatchedStartToTheNearestRow) {
  Rig rig(ColourMode::TrueColour);
  // Row r of display memory begins with its number in two digits.
  for (int row = 0; row < 110; ++row) {
    char digits[8];
    std::snprintf(digits, sizeof digits, "%02d", row % 100);
    Put(rig.vga, row * 80, static_cast<std::uint8_t>(digits[0]), 0x07);
    Put(rig.vga, row * 80 + 1, static_cast<std::uint8_t>(digits[1]), 0x07);
  }
  struct Case {
    unsigned scanLine;
    int firstRow;
  };
  // A slide's steps in scan lines; a row scan of 8 or more shows the next row.
  const Case cases[] = {{0, 0},     {1, 0},     {7, 0},     {8, 1},     {15, 1},    {16, 1},
                        {200, 13},  {399, 25},  {400, 25},  {401, 25},  {407, 25},  {408, 26},
                        {601, 38},  {799, 50},  {800, 50},  {1000, 63}, {24, 2},    {0, 0}};
  for (const Case& c : cases) {
    ShowScanLine(rig.vga, c.scanLine);
    rig.Draw();
    for (int row : {0, 12, 24}) {
      char expected[8];
      std::snprintf(expected, sizeof expected, "%02d", (c.firstRow + row) % 100);
      EXPECT_EQ(rig.pty.Row(row).substr(0, 2), expected) << "scan line " << c.scanLine << ", screen row " << row;
    }
  }
  // What the CRTC holds but has not latched does not show.
  rig.vga.SetCrtc(0x0C, 0);
  rig.vga.SetCrtc(0x0D, 80);
  EXPECT_EQ(rig.Draw(), "");
  EXPECT_EQ(rig.pty.Row(0).substr(0, 2), "00");
}

TEST(TerminalScreen, ViewWrapsAroundTheSegment) {
  Rig rig(ColourMode::TrueColour);
  Put(rig.vga, 0x7FFF, 'z', 0x07);  // the last cell of the segment
  Put(rig.vga, 0, 'a', 0x07);       // and the first, right after it
  rig.vga.SetCrtc(0x0C, 0x7F);
  rig.vga.SetCrtc(0x0D, 0xFF);
  rig.vga.LatchStartAddress();
  rig.Draw();
  EXPECT_EQ(rig.pty.Row(0).substr(0, 2), "za");
}

TEST(TerminalScreen, SendsOnlyWhatChangedInOneSynchronizedWrite) {
  Rig rig(ColourMode::TrueColour);
  const char text[] = "Real Name: [                    ]";
  for (int i = 0; text[i] != '\0'; ++i) Put(rig.vga, 80 * 3 + i, static_cast<std::uint8_t>(text[i]), 0x07);
  ShowScanLine(rig.vga, 0);
  const std::string first = rig.Draw();
  EXPECT_EQ(first.rfind("\x1b[?2026h", 0), 0u);

  EXPECT_EQ(rig.Draw(1), "") << "an unchanged frame sends nothing";

  // A key typed in a field: the character and the editor's underscore.
  Put(rig.vga, 80 * 3 + 12, 'J', 0x09);
  Put(rig.vga, 80 * 3 + 13, '_', 0x09);
  const std::string key = rig.Draw(2);
  EXPECT_EQ(key.rfind("\x1b[?2026h", 0), 0u);
  EXPECT_EQ(key.substr(key.size() - 8), "\x1b[?2026l");
  EXPECT_LE(key.size(), 60u);
  EXPECT_EQ(rig.pty.Row(3).substr(0, 33), "Real Name: [J_                  ]");
  EXPECT_EQ(rig.pty.Cell(12, 3).foreground, rig.vga.textColourRgb(9));

  // A DAC register that no colour on the screen uses changes nothing shown.
  rig.vga.SetDac(5, 10, 20, 30);
  EXPECT_EQ(rig.Draw(3), "");
  // One that colour 7 uses recolours its cells, and only those.
  rig.vga.SetDac(7, 30, 30, 30);
  const std::string fade = rig.Draw(4);
  EXPECT_FALSE(fade.empty());
  EXPECT_LT(fade.size(), first.size());
  EXPECT_EQ(rig.pty.Cell(0, 3).foreground, rig.vga.textColourRgb(7));
  EXPECT_EQ(rig.pty.Cell(12, 3).foreground, rig.vga.textColourRgb(9));
}

TEST(TerminalScreen, BlinkingForegroundHidesEvery16Frames) {
  Rig rig(ColourMode::TrueColour);
  Put(rig.vga, 0, 'B', 0x9E);  // blinking yellow on blue
  ShowScanLine(rig.vga, 0);
  const struct {
    std::uint64_t frame;
    std::uint32_t glyph;
  } frames[] = {{0, 'B'}, {15, 'B'}, {16, ' '}, {31, ' '}, {32, 'B'}};
  for (const auto& f : frames) {
    rig.Draw(f.frame);
    EXPECT_EQ(Shown(rig.pty.Cell(0, 0).glyph), f.glyph) << "frame " << f.frame;
    EXPECT_EQ(rig.pty.Cell(0, 0).background, rig.vga.textColourRgb(1)) << "frame " << f.frame;
  }
  // With blinking off, bit 7 selects the bright backgrounds instead.
  SetAttribute(rig.vga, 0x10, 0x04);
  rig.Draw(16);
  EXPECT_EQ(Shown(rig.pty.Cell(0, 0).glyph), static_cast<std::uint32_t>('B'));
  EXPECT_EQ(rig.pty.Cell(0, 0).background, rig.vga.textColourRgb(9));
}

TEST(TerminalScreen, BlankedPaletteShowsTheOverscanColour) {
  Rig rig(ColourMode::TrueColour);
  Put(rig.vga, 0, 'X', 0x1F);
  ShowScanLine(rig.vga, 0);
  rig.Draw();
  rig.vga.In(0x3DA, 0);
  rig.vga.Out(0x3C0, 0x00);  // palette address source off: the CPU has the palette
  rig.Draw(1);
  EXPECT_EQ(Shown(rig.pty.Cell(0, 0).glyph), static_cast<std::uint32_t>(' '));
  EXPECT_EQ(rig.pty.Cell(0, 0).background, rig.vga.overscanRgb());
}

TEST(TerminalScreen, Palette256UsesTheNearestCubeOrGreyColour) {
  struct Case {
    std::uint32_t rgb;
    int index;
  };
  const Case cases[] = {
      {0x000000, 16},  {0xFFFFFF, 231}, {0x0000AA, 19},  {0xAA5500, 130}, {0xAAAAAA, 248},
      {0x555555, 240}, {0x5555FF, 63},  {0xFF5555, 203}, {0x080808, 232}, {0xEEEEEE, 255},
      {0x5F87AF, 67},
  };
  for (const Case& c : cases) EXPECT_EQ(Nearest256(c.rgb), c.index) << std::hex << c.rgb;

  Rig rig(ColourMode::Palette256);
  for (int colour = 0; colour < 16; ++colour) Put(rig.vga, colour, '#', static_cast<std::uint8_t>(colour | (7 - colour % 8) << 4));
  ShowScanLine(rig.vga, 0);
  rig.Draw();
  for (int colour = 0; colour < 16; ++colour) {
    const auto got = rig.pty.Cell(colour, 0);
    EXPECT_FALSE(got.rgbForeground);
    EXPECT_EQ(got.foreground, Nearest256(rig.vga.textColourRgb(colour))) << "colour " << colour;
    EXPECT_EQ(got.background, Nearest256(rig.vga.textColourRgb(7 - colour % 8))) << "colour " << colour;
  }
}

TEST(TerminalScreen, ColourModeComesFromColorterm) {
  EXPECT_EQ(ColourModeFrom("truecolor"), ColourMode::TrueColour);
  EXPECT_EQ(ColourModeFrom("24bit"), ColourMode::TrueColour);
  EXPECT_EQ(ColourModeFrom(nullptr), ColourMode::Palette256);
  EXPECT_EQ(ColourModeFrom(""), ColourMode::Palette256);
  EXPECT_EQ(ColourModeFrom("yes"), ColourMode::Palette256);
}

TEST(TerminalScreen, SmallTerminalAsksToBeEnlargedUntilItIs) {
  Rig rig(ColourMode::TrueColour, 60, 20);
  Put(rig.vga, 0, 'Z', 0x0F);
  ShowScanLine(rig.vga, 0);
  rig.Draw();
  EXPECT_NE(rig.pty.Row(0).find("enlarge"), std::string::npos) << rig.pty.Row(0);
  EXPECT_EQ(rig.pty.Row(1), std::string(60, ' '));
  EXPECT_EQ(rig.Draw(1), "") << "the request is written once";

  rig.pty.Resize(80, 25);
  rig.encoder.Resize(80, 25);
  rig.Draw(2);
  EXPECT_EQ(rig.pty.Row(0).substr(0, 2), "Z ");
}

TEST(TerminalScreen, LargerTerminalShowsTheScreenInTheMiddle) {
  Rig rig(ColourMode::TrueColour, 100, 31);
  Put(rig.vga, 0, 'T', 0x0F);
  Put(rig.vga, kCells - 1, 'L', 0x0F);
  ShowScanLine(rig.vga, 0);
  rig.Draw();
  EXPECT_EQ(rig.pty.Cell(10, 3).glyph, static_cast<std::uint32_t>('T'));
  EXPECT_EQ(rig.pty.Cell(89, 27).glyph, static_cast<std::uint32_t>('L'));
}

TEST(TerminalScreen, TwentyFourRowTerminalShowsTheFirst24Rows) {
  Rig rig(ColourMode::TrueColour, 80, 24);
  Put(rig.vga, 0, 'T', 0x0F);
  Put(rig.vga, 23 * kColumns + 79, 'L', 0x0F);
  Put(rig.vga, 24 * kColumns, 'X', 0x0F);  // the 25th row, blank at rest
  ShowScanLine(rig.vga, 0);
  rig.Draw();
  EXPECT_EQ(rig.pty.Cell(0, 0).glyph, static_cast<std::uint32_t>('T'));
  EXPECT_EQ(rig.pty.Cell(79, 23).glyph, static_cast<std::uint32_t>('L'));
  for (int row = 0; row < 24; ++row) EXPECT_EQ(rig.pty.Row(row).find('X'), std::string::npos) << "row " << row;
}

// The request to enlarge fits on the first row, however narrow the
// terminal, and names the size needed while there is room for it.
TEST(TerminalScreen, RequestToEnlargeIsCutToFit) {
  const struct {
    int columns, rows;
  } sizes[] = {{79, 24}, {80, 23}, {60, 20}, {40, 20}, {30, 10}, {12, 5}};
  for (const auto& size : sizes) {
    SCOPED_TRACE(std::to_string(size.columns) + "x" + std::to_string(size.rows));
    Rig rig(ColourMode::TrueColour, size.columns, size.rows);
    Put(rig.vga, 0, 'Z', 0x0F);
    ShowScanLine(rig.vga, 0);
    rig.Draw();
    std::string first = rig.pty.Row(0);
    while (!first.empty() && first.back() == ' ') first.pop_back();
    EXPECT_FALSE(first.empty());
    EXPECT_NE(first.rfind("Z ", 0), 0u) << "the picture is not drawn";
    if (size.columns >= 16) {
      EXPECT_NE(first.find("80x24"), std::string::npos) << first;
    }
    EXPECT_EQ(rig.pty.Row(1), std::string(static_cast<std::size_t>(size.columns), ' ')) << "nothing wraps";
  }
}

TEST(TerminalScreen, AnsiColoursAreTheNearestOfTheVgasSixteen) {
  const struct {
    std::uint32_t rgb;
    int count;
    int index;
  } cases[] = {
      {0x000000, 16, 0}, {0x0000AA, 16, 4},  {0xAA5500, 16, 3}, {0xAAAAAA, 16, 7}, {0x555555, 16, 8},
      {0xFF5555, 16, 9}, {0x5555FF, 16, 12}, {0xFFFFFF, 16, 15}, {0xFFFFFF, 8, 7}, {0x5555FF, 8, 4},
      // A fade of light red passes through red to black.
      {0x7F2A2A, 16, 1}, {0x3F1515, 16, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(NearestAnsi(c.rgb, c.count), c.index) << std::hex << c.rgb << " of " << c.count;
}

// Terminals of 16, 8 and no colours are sent only the sequences they know:
// the bright foregrounds of 8 colours through bold, no colour at all but
// reverse video where there are none.
TEST(TerminalScreen, FewColoursUseOnlyTheSequencesTheTerminalHas) {
  // The VGA's colours in ANSI order (red before blue).
  const int kAnsiOfVga[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  Capabilities noBold = XtermCapabilities(ColourMode::Palette8);
  noBold.bold.clear();
  const struct {
    const char* name;
    Capabilities capabilities;
    std::set<int> allowed;
    int foregrounds;  // distinct foreground indexes, 0 for none
    int backgrounds;
  } cases[] = {
      {"16 colours", XtermCapabilities(ColourMode::Palette16), AnsiColours(true), 16, 16},
      {"8 colours and bold", XtermCapabilities(ColourMode::Palette8), AnsiColours(false), 8, 8},
      {"8 colours", noBold, AnsiColours(false), 8, 8},
      {"no colours", XtermCapabilities(ColourMode::None), {7}, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig(c.capabilities);
    for (int colour = 0; colour < 16; ++colour) {
      Put(rig.vga, colour, '#', static_cast<std::uint8_t>(colour | (7 - colour % 8) << 4));
      Put(rig.vga, 80 + colour, '#', static_cast<std::uint8_t>(colour << 4 | 0x0F));  // blinking off below
    }
    SetAttribute(rig.vga, 0x10, 0x04);
    ShowScanLine(rig.vga, 0);
    std::set<int> allowed = c.allowed;
    allowed.insert(0);
    if (!c.capabilities.bold.empty() && c.foregrounds == 8) allowed.insert(1);
    const std::set<int> used = SgrParameters(rig.Draw());
    EXPECT_EQ(NotAllowed(used, allowed), "");
    if (c.foregrounds == 0) {
      EXPECT_EQ(used.count(7), 1u) << "bright backgrounds reversed";
      continue;
    }
    for (int colour = 0; colour < 16; ++colour) {
      const auto top = rig.pty.Cell(colour, 0);
      EXPECT_FALSE(top.rgbForeground);
      // Without bold the bright ones are the nearest of the eight.
      const int foreground = c.capabilities.bold.empty() ? NearestAnsi(rig.vga.textColourRgb(colour), 8)
                                                         : kAnsiOfVga[colour] % 8;
      EXPECT_EQ(top.foreground, static_cast<std::uint32_t>(c.foregrounds == 16 ? kAnsiOfVga[colour] : foreground))
          << "colour " << colour;
      EXPECT_EQ(rig.pty.Cell(colour, 1).background,
                static_cast<std::uint32_t>(c.backgrounds == 16 ? kAnsiOfVga[colour] : NearestAnsi(rig.vga.textColourRgb(colour), 8)))
          << "colour " << colour;
    }
    if (c.foregrounds == 8 && !c.capabilities.bold.empty()) {
      EXPECT_EQ(used.count(1), 1u) << "bright through bold";
    }
  }
}

// Outside a UTF-8 locale the characters go as the locale's bytes, and the
// box drawing through the line-drawing set, which libvterm shows as lines.
TEST(TerminalScreen, LineDrawingSetShowsTheBoxes) {
  Capabilities capabilities = XtermCapabilities(ColourMode::Palette256);
  capabilities.startLineDrawing = "\x1b(0";
  capabilities.endLineDrawing = "\x1b(B";
  ReadCharset("ANSI_X3.4-1968", "``aaffggiijjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~", nullptr, capabilities);
  Rig rig(capabilities);
  const std::uint8_t row[] = {0xC9, 0xCD, 0xC4, 0xBB, 'A', 0x82, 0xB3, 0xC5, 'q'};
  for (std::size_t i = 0; i < sizeof row; ++i) Put(rig.vga, static_cast<int>(i), row[i], 0x07);
  ShowScanLine(rig.vga, 0);
  const std::string bytes = rig.Draw();
  for (const char byte : bytes) EXPECT_LT(static_cast<unsigned char>(byte), 0x80u);
  EXPECT_EQ(rig.pty.Row(0).substr(0, 21), "\u250C\u2500\u2500\u2510Ae\u2502\u253Cq");
}

TEST(TerminalMode, EnterAndLeaveRestoreThePtyExactly) {
  PtyTerminal pty(80, 25);
  Tty tty(pty.fd(), pty.fd());
  termios before{};
  ASSERT_EQ(tcgetattr(pty.fd(), &before), 0);
  const std::string shell = "$ zenobra";
  ASSERT_TRUE(tty.Write(shell));
  pty.Drain();

  std::string error;
  ASSERT_TRUE(tty.Enter(error)) << error;
  termios raw{};
  ASSERT_EQ(tcgetattr(pty.fd(), &raw), 0);
  EXPECT_EQ(raw.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
  EXPECT_EQ(raw.c_iflag & (ICRNL | IXON), 0u);
  const std::string entered = pty.Drain();
  for (const char* mode : {"\x1b[?1049h", "\x1b[?25l", "\x1b[?2004h"}) {
    EXPECT_NE(entered.find(mode), std::string::npos) << &mode[1];
  }
  ASSERT_TRUE(tty.Write("\x1b[2J\x1b[44mdrawn"));
  pty.Drain();

  tty.Leave();
  const std::string left = pty.Drain();
  for (const char* mode : {"\x1b[?1049l", "\x1b[?25h", "\x1b[?2004l", "\x1b[0m"}) {
    EXPECT_NE(left.find(mode), std::string::npos) << &mode[1];
  }
  termios after{};
  ASSERT_EQ(tcgetattr(pty.fd(), &after), 0);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  EXPECT_EQ(after.c_cflag, before.c_cflag);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  for (int i = 0; i < NCCS; ++i) EXPECT_EQ(after.c_cc[i], before.c_cc[i]) << "c_cc[" << i << "]";
  EXPECT_EQ(pty.Row(0).substr(0, shell.size()), shell) << "the primary screen is back";

  tty.Leave();  // a second time changes nothing
  EXPECT_EQ(pty.Drain(), "");
}

}  // namespace
}  // namespace host::terminal
