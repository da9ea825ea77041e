// What the terminal can do, read once at start from its terminfo entry
// (TERM), COLORTERM and the locale's character set: the colours it has, the
// sequences that take it over and give it back, and how each character of
// the PC's screen is written to it and read back from its keyboard.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace host::terminal {

enum class ColourMode {
  TrueColour,  // 24-bit RGB
  Palette256,  // the 6x6x6 cube and the grey ramp
  Palette16,   // the 16 ANSI colours, foreground and background
  Palette8,    // 8 colours; bold gives the bright foregrounds where the entry has bold
  None,        // no colours: reverse video where the background is the brighter, or bright
};
// Truecolor when COLORTERM says the terminal has it, else 256 colours.
ColourMode ColourModeFrom(const char* colorterm);

// How a character of the screen is written: its bytes, in the terminal's
// line-drawing set (between the entry's smacs and rmacs) or not.
struct Glyph {
  std::string bytes;
  bool lineDrawing = false;
};

struct Capabilities {
  ColourMode colours = ColourMode::Palette256;
  // Taking the terminal over (alternate screen, cursor hidden) and giving it
  // back; Tty adds the modes it sets itself (bracketed paste).
  std::string enter = "\x1b[?1049h\x1b[?25l";
  std::string leave = "\x1b[0m\x1b[?25h\x1b[?1049l";
  std::string reset = "\x1b[0m";  // all attributes off (sgr0); ends the line-drawing set too
  std::string clear = "\x1b[2J";  // the whole screen blank
  std::string bold;               // Palette8: the bright foregrounds
  std::string reverse;            // None: a bright background
  std::string startLineDrawing;   // smacs, rmacs
  std::string endLineDrawing;
  // Cursor addressing (cup) as the entry gives it; empty for the ANSI form
  // (CSI row;column H), which the encoder writes itself.
  std::string cursorAddress;
  // Palette16 and Palette8: the entry's setaf and setab for each colour.
  std::array<std::string, 16> foregrounds{};
  std::array<std::string, 16> backgrounds{};
  // The screen's characters (Unicode, as ShownCells gives them) as the
  // terminal is sent them; empty when the terminal takes UTF-8 and shows
  // every one.
  std::unordered_map<std::uint32_t, Glyph> glyphs;
  // A locale of one byte a character other than UTF-8: each byte typed as
  // Unicode (0 for none). Empty (utf8Input) when the keyboard sends UTF-8.
  bool utf8Input = true;
  std::array<std::uint32_t, 256> typed{};
};

// An xterm-like terminal in a UTF-8 locale with `mode` colours: what the
// tests and a terminal without terminfo details use.
Capabilities XtermCapabilities(ColourMode mode);

// The capabilities of the terminal on `fd`, from TERM's terminfo entry, the
// environment's COLORTERM and the locale (LC_CTYPE as set by setlocale).
// False, with `error` one line for the user, for a terminal that cannot
// place the cursor: TERM unset, an entry that cannot be found, or one
// without cursor addressing (dumb, a hard-copy terminal).
bool ReadCapabilities(int fd, Capabilities& capabilities, std::string& error);

// The charset parts alone, for a locale whose character set is `codeset`
// (nl_langinfo(CODESET)), the terminal's line-drawing set `acsc` (empty for
// none) and, when the terminal's font is known, the characters it can show
// (`shows`; null for all).
void ReadCharset(const std::string& codeset, const std::string& acsc,
                 const std::unordered_set<std::uint32_t>* shows, Capabilities& capabilities);

// The entry's cursor addressing `cup` for zero-based `row` and `column`.
std::string CursorAddress(const std::string& cup, int row, int column);

// The nearest printable ASCII character to code page 437 character `code`.
char NearestAscii(std::uint8_t code);

}  // namespace host::terminal
