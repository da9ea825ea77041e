#include "host/terminal/capabilities.h"

#include <iconv.h>
#include <langinfo.h>
#include <linux/kd.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

// term.h defines a macro for every capability name (columns, lines, bell):
// it comes last, and nothing here is named like one.
#include <term.h>

#include "pc/cp437.h"

namespace host::terminal {
namespace {

// Code page 437's characters 00h-1Fh, 7Fh and 80h-FFh as the nearest ASCII.
constexpr char kAsciiLow[] = " oov***.#o#mfdd*><|!PS_|^v><L-^v";
constexpr char kAsciiHigh[] =
    "CueaaaaceeeiiiAA"
    "EaAooouuyOUcLYPf"
    "aiounNao?--//!<>"
    ":%#|++++++|+++++"
    "++++-++++++++=++"
    "+++++++++++#####"
    "aBGpSsutFOOd8oen"
    "=+><()/~o..vn2# ";
static_assert(sizeof kAsciiLow == 33 && sizeof kAsciiHigh == 129, "one character for each code");

// The VT100 line-drawing character (the terminfo acsc name) that stands for
// code page 437 character `code`, or 0: every box-drawing character as its
// single-line form, the blocks as the solid block, the shades as the
// checkerboard.
char LineDrawingOf(std::uint8_t code) {
  switch (code) {
    case 0xC4: case 0xCD: return 'q';  // horizontal
    case 0xB3: case 0xBA: return 'x';  // vertical
    case 0xDA: case 0xC9: case 0xD5: case 0xD6: return 'l';
    case 0xBF: case 0xBB: case 0xB8: case 0xB7: return 'k';
    case 0xC0: case 0xC8: case 0xD4: case 0xD3: return 'm';
    case 0xD9: case 0xBC: case 0xBE: case 0xBD: return 'j';
    case 0xC3: case 0xCC: case 0xC6: case 0xC7: return 't';
    case 0xB4: case 0xB9: case 0xB5: case 0xB6: return 'u';
    case 0xC2: case 0xCB: case 0xD1: case 0xD2: return 'w';
    case 0xC1: case 0xCA: case 0xCF: case 0xD0: return 'v';
    case 0xC5: case 0xCE: case 0xD8: case 0xD7: return 'n';
    case 0xDB: case 0xDC: case 0xDD: case 0xDE: case 0xDF: case 0xFE: return '0';
    case 0xB0: return 'h';
    case 0xB1: case 0xB2: return 'a';
    case 0xF9: case 0xFA: case 0x07: return '~';
    case 0xF8: return 'f';
    case 0xF1: return 'g';
    case 0xF3: return 'y';
    case 0xF2: return 'z';
    case 0xE3: return '{';
    case 0x9C: return '}';
    case 0x04: return '`';
    case 0x18: return '-';
    case 0x19: return '.';
    case 0x1B: return ',';
    case 0x1A: return '+';
    default: return 0;
  }
}

// A box-drawing character the font may lack as the single-line one it may
// have (double lines, mixed corners); 0 for none.
std::uint8_t SingleLineOf(std::uint8_t code) {
  static constexpr char kSingle[] = "qxlkmjtuwvn";
  static constexpr std::uint8_t kCodes[] = {0xC4, 0xB3, 0xDA, 0xBF, 0xC0, 0xD9, 0xC3, 0xB4, 0xC2, 0xC1, 0xC5};
  const char drawing = LineDrawingOf(code);
  if (drawing == 0) return 0;
  for (int i = 0; kSingle[i] != '\0'; ++i) {
    if (kSingle[i] == drawing) return kCodes[i] == code ? 0 : kCodes[i];
  }
  return 0;
}

// Bytes a terminal takes as controls (C0, DEL and C1): never sent as a glyph.
bool HasControl(const std::string& bytes) {
  for (const char c : bytes) {
    const unsigned char b = static_cast<unsigned char>(c);
    if (b < 0x20 || (b >= 0x7F && b < 0xA0)) return true;
  }
  return false;
}

// The locale's bytes for one character, or empty when it has none.
std::string Convert(iconv_t converter, const std::string& from) {
  if (converter == reinterpret_cast<iconv_t>(-1)) return {};
  iconv(converter, nullptr, nullptr, nullptr, nullptr);
  char out[16];
  char* input = const_cast<char*>(from.data());
  std::size_t inputLeft = from.size();
  char* output = out;
  std::size_t outputLeft = sizeof out;
  if (iconv(converter, &input, &inputLeft, &output, &outputLeft) == static_cast<std::size_t>(-1) || inputLeft != 0) {
    return {};
  }
  // Shift states back to the initial one, for stateful charsets.
  if (iconv(converter, nullptr, nullptr, &output, &outputLeft) == static_cast<std::size_t>(-1)) return {};
  return std::string(out, static_cast<std::size_t>(output - out));
}

bool IsUtf8(const std::string& codeset) {
  std::string name;
  for (const char c : codeset) {
    if (c != '-' && c != '_') name += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  }
  return name == "UTF8";
}

// A capability string without its padding ($<5>): delays are for real
// serial lines, and the terminal paces itself.
std::string WithoutPadding(const char* capability) {
  std::string out;
  if (capability == nullptr || capability == reinterpret_cast<const char*>(-1)) return out;
  for (const char* p = capability; *p != '\0'; ++p) {
    if (p[0] == '$' && p[1] == '<') {
      const char* end = std::strchr(p, '>');
      if (end != nullptr) {
        p = end;
        continue;
      }
    }
    out += *p;
  }
  return out;
}

std::string String(const char* name) { return WithoutPadding(tigetstr(const_cast<char*>(name))); }

std::string WithParameter(const std::string& capability, int value) {
  if (capability.empty()) return {};
  return WithoutPadding(tiparm(capability.c_str(), value));
}

// The Linux console's font: the characters it has a glyph for. Null when
// `fd` is no virtual console (or it will not tell).
std::unique_ptr<std::unordered_set<std::uint32_t>> ConsoleFont(int fd) {
  std::vector<unipair> pairs(512);
  unimapdesc map{static_cast<unsigned short>(pairs.size()), pairs.data()};
  if (ioctl(fd, GIO_UNIMAP, &map) != 0) {
    if (errno != ENOMEM || map.entry_ct == 0) return nullptr;
    pairs.resize(map.entry_ct);  // it says how many there are
    map = unimapdesc{static_cast<unsigned short>(pairs.size()), pairs.data()};
    if (ioctl(fd, GIO_UNIMAP, &map) != 0) return nullptr;
  }
  auto font = std::make_unique<std::unordered_set<std::uint32_t>>();
  for (unsigned i = 0; i < map.entry_ct; ++i) font->insert(pairs[i].unicode);
  return font;
}

}  // namespace

ColourMode ColourModeFrom(const char* colorterm) {
  if (colorterm != nullptr && (std::strcmp(colorterm, "truecolor") == 0 || std::strcmp(colorterm, "24bit") == 0)) {
    return ColourMode::TrueColour;
  }
  return ColourMode::Palette256;
}

char NearestAscii(std::uint8_t code) {
  if (code < 0x20) return kAsciiLow[code];
  if (code == 0x7F) return '^';
  if (code < 0x7F) return static_cast<char>(code);
  return kAsciiHigh[code - 0x80];
}

std::string CursorAddress(const std::string& cup, int row, int column) {
  return WithoutPadding(tiparm(cup.c_str(), row, column));
}

Capabilities XtermCapabilities(ColourMode mode) {
  Capabilities capabilities;
  capabilities.colours = mode;
  for (int i = 0; i < 16; ++i) {
    capabilities.foregrounds[i] = "\x1b[" + std::to_string(i < 8 ? 30 + i : 90 + i - 8) + "m";
    capabilities.backgrounds[i] = "\x1b[" + std::to_string(i < 8 ? 40 + i : 100 + i - 8) + "m";
  }
  capabilities.bold = "\x1b[1m";
  capabilities.reverse = "\x1b[7m";
  return capabilities;
}

void ReadCharset(const std::string& codeset, const std::string& acsc,
                 const std::unordered_set<std::uint32_t>* shows, Capabilities& capabilities) {
  capabilities.glyphs.clear();
  const bool utf8 = IsUtf8(codeset);
  capabilities.utf8Input = utf8;
  capabilities.typed.fill(0);
  if (utf8 && shows == nullptr) return;

  // The line-drawing set: acsc pairs a VT100 name with the terminal's own
  // character for it.
  std::unordered_map<char, char> lineDrawing;
  if (!capabilities.startLineDrawing.empty()) {
    for (std::size_t i = 0; i + 1 < acsc.size(); i += 2) lineDrawing[acsc[i]] = acsc[i + 1];
  }
  const iconv_t toLocale = utf8 ? reinterpret_cast<iconv_t>(-1) : iconv_open(codeset.c_str(), "UTF-8");
  auto inLocale = [&](std::uint8_t code) -> std::string {
    const std::uint32_t c = pc::Cp437ToUnicode(code);
    if (utf8) {
      if (shows != nullptr && c >= 0x80 && shows->count(c) == 0) return {};
      std::string bytes;
      pc::AppendUtf8(c, bytes);
      return bytes;
    }
    std::string character;
    pc::AppendUtf8(c, character);
    std::string bytes = Convert(toLocale, character);
    return HasControl(bytes) ? std::string() : bytes;
  };
  for (int code = 1; code < 256; ++code) {
    const std::uint32_t c = pc::Cp437ToUnicode(static_cast<std::uint8_t>(code));
    if (c < 0x80 || c == 0xA0) continue;  // ASCII as itself, the blank as a space
    Glyph glyph;
    glyph.bytes = inLocale(static_cast<std::uint8_t>(code));
    if (glyph.bytes.empty() && SingleLineOf(static_cast<std::uint8_t>(code)) != 0) {
      glyph.bytes = inLocale(SingleLineOf(static_cast<std::uint8_t>(code)));
    }
    if (glyph.bytes.empty()) {
      const auto found = lineDrawing.find(LineDrawingOf(static_cast<std::uint8_t>(code)));
      if (found != lineDrawing.end() && !HasControl(std::string(1, found->second))) {
        glyph.bytes = std::string(1, found->second);
        glyph.lineDrawing = true;
      }
    }
    if (glyph.bytes.empty()) glyph.bytes = std::string(1, NearestAscii(static_cast<std::uint8_t>(code)));
    capabilities.glyphs[c] = glyph;
  }
  if (toLocale != reinterpret_cast<iconv_t>(-1)) iconv_close(toLocale);

  if (!utf8) {
    // What each byte the keyboard sends stands for.
    const iconv_t fromLocale = iconv_open("UTF-32LE", codeset.c_str());
    for (int byte = 0x80; byte < 256 && fromLocale != reinterpret_cast<iconv_t>(-1); ++byte) {
      const std::string unicode = Convert(fromLocale, std::string(1, static_cast<char>(byte)));
      if (unicode.size() != 4) continue;
      capabilities.typed[byte] = static_cast<std::uint8_t>(unicode[0]) | static_cast<std::uint8_t>(unicode[1]) << 8 |
                                 static_cast<std::uint8_t>(unicode[2]) << 16 |
                                 static_cast<std::uint32_t>(static_cast<std::uint8_t>(unicode[3])) << 24;
    }
    if (fromLocale != reinterpret_cast<iconv_t>(-1)) iconv_close(fromLocale);
  }
}

bool ReadCapabilities(int fd, Capabilities& capabilities, std::string& error) {
  const char* name = std::getenv("TERM");
  if (name == nullptr || *name == '\0') {
    error = "TERM is not set, so the terminal is unknown: set it to the terminal's name (xterm, linux), or use --window";
    return false;
  }
  int result = 0;
  if (setupterm(const_cast<char*>(name), fd, &result) != 0 || result != 1) {
    error = std::string("the terminal type '") + name +
            "' is not known to terminfo: set TERM to the terminal's name, or use --window";
    return false;
  }
  const std::string cursorAddress = String("cup");
  if (cursorAddress.empty() || tigetflag(const_cast<char*>("hc")) > 0 || tigetflag(const_cast<char*>("gn")) > 0) {
    error = std::string("the terminal type '") + name +
            "' cannot place the cursor, which zenobra needs: use a terminal such as xterm, or --window";
    return false;
  }

  capabilities = Capabilities{};
  // The cursor is addressed by the encoder itself where the entry uses the
  // ANSI form, as nearly all do.
  if (WithParameter(cursorAddress, 0).empty() ||
      WithoutPadding(tiparm(cursorAddress.c_str(), 4, 9)) != "\x1b[5;10H") {
    capabilities.cursorAddress = cursorAddress;
  }
  const std::string sgr0 = String("sgr0");
  const std::string civis = String("civis");
  const std::string cnorm = String("cnorm");
  const std::string smcup = String("smcup");
  const std::string rmcup = String("rmcup");
  capabilities.reset = sgr0;
  capabilities.clear = String("clear");
  if (capabilities.clear.empty()) capabilities.clear = "\x1b[H\x1b[2J";
  // enacs makes the line-drawing set ready where the terminal needs it.
  capabilities.enter = smcup + String("enacs") + civis;
  // Without an alternate screen the picture is cleared away.
  capabilities.leave = sgr0 + (rmcup.empty() ? capabilities.clear : std::string()) + cnorm + rmcup;
  capabilities.bold = String("bold");
  capabilities.reverse = String("rev");
  capabilities.startLineDrawing = String("smacs");
  capabilities.endLineDrawing = String("rmacs");
  if (capabilities.endLineDrawing.empty()) capabilities.startLineDrawing.clear();

  const int colours = tigetnum(const_cast<char*>("colors"));
  const std::string setaf = String("setaf");
  const std::string setab = String("setab");
  if (colours >= 8 && !setaf.empty() && !setab.empty()) {
    const char* colorterm = std::getenv("COLORTERM");
    if (ColourModeFrom(colorterm) == ColourMode::TrueColour) {
      capabilities.colours = ColourMode::TrueColour;
    } else if (colours >= 256) {
      capabilities.colours = ColourMode::Palette256;
    } else if (colours >= 16) {
      capabilities.colours = ColourMode::Palette16;
    } else {
      capabilities.colours = ColourMode::Palette8;
    }
    for (int i = 0; i < 16 && i < colours; ++i) {
      capabilities.foregrounds[i] = WithParameter(setaf, i);
      capabilities.backgrounds[i] = WithParameter(setab, i);
    }
  } else {
    capabilities.colours = ColourMode::None;
  }

  // The Linux console tells which characters its font has. In UTF-8 it
  // has no line-drawing set: its characters go by their Unicode.
  const char* codeset = nl_langinfo(CODESET);
  const std::string charset = codeset != nullptr && *codeset != '\0' ? codeset : "ANSI_X3.4-1968";
  std::unique_ptr<std::unordered_set<std::uint32_t>> font;
  if (std::strncmp(name, "linux", 5) == 0) {
    font = ConsoleFont(fd);
    if (IsUtf8(charset)) capabilities.startLineDrawing.clear();
  }
  ReadCharset(charset, String("acsc"), font.get(), capabilities);
  return true;
}

}  // namespace host::terminal
