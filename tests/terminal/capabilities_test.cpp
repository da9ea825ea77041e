// What the front end makes of a terminal: its terminfo entry (TERM and
// COLORTERM), and the characters of a locale's character set, its
// line-drawing set and, on the Linux console, its font.
#include "host/terminal/capabilities.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <unordered_set>
#include <vector>

#include "host/terminal/key_decoder.h"
#include "pc/cp437.h"

namespace host::terminal {
namespace {

// Sets an environment variable for the length of a scope (nullptr unsets it).
class Environment {
 public:
  Environment(const char* name, const char* value) : name_(name) {
    const char* before = std::getenv(name);
    if (before != nullptr) before_ = before;
    had_ = before != nullptr;
    if (value == nullptr) {
      unsetenv(name);
    } else {
      setenv(name, value, 1);
    }
  }
  ~Environment() {
    if (had_) {
      setenv(name_, before_.c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::string before_;
  bool had_ = false;
};

TEST(TerminalCapabilities, ColoursAndUsabilityComeFromTheTerminfoEntry) {
  struct Case {
    const char* term;
    const char* colorterm;
    bool usable;
    ColourMode colours;
    bool alternateScreen;
  };
  const Case cases[] = {
      {"xterm-256color", nullptr, true, ColourMode::Palette256, true},
      {"xterm-256color", "truecolor", true, ColourMode::TrueColour, true},
      {"xterm-16color", nullptr, true, ColourMode::Palette16, true},
      {"xterm", nullptr, true, ColourMode::Palette8, true},
      {"xterm", "24bit", true, ColourMode::TrueColour, true},
      {"linux", nullptr, true, ColourMode::Palette8, false},
      {"vt100", nullptr, true, ColourMode::None, false},
      {"vt100", "truecolor", true, ColourMode::None, false},  // no colours at all
      {"dumb", nullptr, false, ColourMode::None, false},
      {"no-such-terminal", nullptr, false, ColourMode::None, false},
      {"", nullptr, false, ColourMode::None, false},
      {nullptr, nullptr, false, ColourMode::None, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("TERM=") + (c.term ? c.term : "(unset)") + " COLORTERM=" +
                 (c.colorterm ? c.colorterm : "(unset)"));
    Environment term("TERM", c.term);
    Environment colorterm("COLORTERM", c.colorterm);
    Capabilities capabilities;
    std::string error;
    ASSERT_EQ(ReadCapabilities(STDERR_FILENO, capabilities, error), c.usable) << error;
    if (!c.usable) {
      EXPECT_EQ(error.find('\n'), std::string::npos) << error;
      EXPECT_FALSE(error.empty());
      continue;
    }
    EXPECT_EQ(capabilities.colours, c.colours);
    EXPECT_EQ(capabilities.enter.find("\x1b[?1049h") != std::string::npos, c.alternateScreen) << capabilities.enter;
    EXPECT_NE(capabilities.leave.find(capabilities.reset), std::string::npos) << "colours reset on the way out";
  }
}

// The terminal's own colour sequences: the Linux console's and xterm's
// eight, xterm-16color's sixteen.
TEST(TerminalCapabilities, PaletteSequencesAreTheEntrysOwn) {
  struct Case {
    const char* term;
    int colour;
    const char* foreground;
    const char* background;
  };
  const Case cases[] = {
      {"linux", 1, "\x1b[31m", "\x1b[41m"},
      {"xterm", 7, "\x1b[37m", "\x1b[47m"},
      {"xterm-16color", 4, "\x1b[34m", "\x1b[44m"},
      {"xterm-16color", 12, "\x1b[94m", "\x1b[104m"},
  };
  for (const Case& c : cases) {
    Environment term("TERM", c.term);
    Environment colorterm("COLORTERM", nullptr);
    Capabilities capabilities;
    std::string error;
    ASSERT_TRUE(ReadCapabilities(STDERR_FILENO, capabilities, error)) << error;
    EXPECT_EQ(capabilities.foregrounds[c.colour], c.foreground) << c.term << " colour " << c.colour;
    EXPECT_EQ(capabilities.backgrounds[c.colour], c.background) << c.term << " colour " << c.colour;
    EXPECT_FALSE(capabilities.bold.empty()) << c.term;
  }
}

constexpr char kXtermAcsc[] = "``aaffggiijjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~";
constexpr char kLinuxAcsc[] = "++,,--..00``aaffgghhiijjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~";

// Each code page 437 character as the terminal is sent it: the locale's own
// character, else the line-drawing set's, else the nearest ASCII; never a
// byte a terminal takes as a control (KOI8-R has its box drawing at 80h-9Fh).
TEST(TerminalCapabilities, CharactersComeFromTheLocaleTheLineDrawingSetOrAscii) {
  struct Expect {
    std::uint8_t code;
    const char* bytes;
    bool lineDrawing;
  };
  struct Case {
    const char* codeset;
    const char* acsc;
    std::vector<Expect> expected;
  };
  const Case cases[] = {
      {"ISO-8859-1", kXtermAcsc,
       {{0x82, "\xE9", false}, {0x9C, "\xA3", false}, {0xFA, "\xB7", false}, {0xE1, "\xDF", false},
        {0xC4, "q", true}, {0xCD, "q", true}, {0xC9, "l", true}, {0xB3, "x", true}, {0xB1, "a", true},
        {0xDB, "#", false}, {0xB0, ":", false}, {0xE0, "a", false}, {0x01, "o", false}, {0xEC, "8", false}}},
      {"ANSI_X3.4-1968", kLinuxAcsc,
       {{0x82, "e", false}, {0xC4, "q", true}, {0xDB, "0", true}, {0xDF, "0", true}, {0xB0, "h", true},
        {0xF9, "~", true}, {0xA5, "N", false}}},
      {"ANSI_X3.4-1968", "",
       {{0xC4, "-", false}, {0xDA, "+", false}, {0xBA, "|", false}, {0xCD, "=", false}, {0x82, "e", false}}},
      {"KOI8-R", kXtermAcsc, {{0xC4, "q", true}, {0xB3, "x", true}, {0xE3, "{", true}, {0xF8, "f", true}}},
  };
  for (const Case& c : cases) {
    Capabilities capabilities;
    capabilities.startLineDrawing = "\x1b(0";
    capabilities.endLineDrawing = "\x1b(B";
    ReadCharset(c.codeset, c.acsc, nullptr, capabilities);
    EXPECT_FALSE(capabilities.utf8Input) << c.codeset;
    for (int code = 1; code < 256; ++code) {
      if (code >= 0x20 && code < 0x7F) continue;
      const auto found = capabilities.glyphs.find(pc::Cp437ToUnicode(static_cast<std::uint8_t>(code)));
      if (found == capabilities.glyphs.end()) continue;  // the blank at FFh
      ASSERT_FALSE(found->second.bytes.empty()) << c.codeset << " code " << code;
      for (const char byte : found->second.bytes) {
        const unsigned char b = static_cast<unsigned char>(byte);
        EXPECT_FALSE(b < 0x20 || (b >= 0x7F && b < 0xA0)) << c.codeset << " code " << code << " byte " << int(b);
      }
    }
    for (const Expect& e : c.expected) {
      const auto found = capabilities.glyphs.find(pc::Cp437ToUnicode(e.code));
      ASSERT_NE(found, capabilities.glyphs.end()) << c.codeset << " code " << int(e.code);
      EXPECT_EQ(found->second.bytes, e.bytes) << c.codeset << " code " << int(e.code);
      EXPECT_EQ(found->second.lineDrawing, e.lineDrawing) << c.codeset << " code " << int(e.code);
    }
  }
}

// In UTF-8 every character goes as itself; on a Linux console whose font
// lacks some, those it lacks fall back (double lines to single ones).
TEST(TerminalCapabilities, Utf8SendsEveryCharacterOrWhatTheConsoleFontHas) {
  Capabilities all;
  ReadCharset("UTF-8", kLinuxAcsc, nullptr, all);
  EXPECT_TRUE(all.glyphs.empty());
  EXPECT_TRUE(all.utf8Input);

  const std::unordered_set<std::uint32_t> font = {0x2500, 0x2502, 0x250C, 0x2588};
  Capabilities console;
  ReadCharset("UTF-8", kLinuxAcsc, &font, console);
  const struct {
    std::uint8_t code;
    const char* bytes;
  } cases[] = {{0xC4, "\u2500"}, {0xCD, "\u2500"}, {0xC9, "\u250C"}, {0xDB, "\u2588"}, {0x82, "e"}, {0xDF, "#"}};
  for (const auto& c : cases) {
    const auto found = console.glyphs.find(pc::Cp437ToUnicode(c.code));
    ASSERT_NE(found, console.glyphs.end()) << int(c.code);
    EXPECT_EQ(found->second.bytes, c.bytes) << int(c.code);
    EXPECT_FALSE(found->second.lineDrawing) << int(c.code);
  }
}

// Typed in a Latin-1 locale, a byte is its Latin-1 character, and reaches
// the program as code page 437's.
TEST(TerminalCapabilities, TypedBytesAreTheLocalesCharacters) {
  Capabilities capabilities;
  ReadCharset("ISO-8859-1", "", nullptr, capabilities);
  EXPECT_EQ(capabilities.typed[0xE9], 0xE9u);
  KeyDecoder decoder;
  decoder.UseSingleByteCharset(capabilities.typed);
  std::vector<std::uint16_t> keys;
  decoder.Feed("Z\xFCrich \xA4", KeyDecoder::Clock::now(), keys);  // Zürich, then the currency sign code page 437 lacks
  const std::vector<std::uint16_t> expected = {0x2C5A, 0x0081, 0x1372, 0x1769, 0x2E63, 0x2368, 0x3920};
  EXPECT_EQ(keys, expected);
}

}  // namespace
}  // namespace host::terminal
