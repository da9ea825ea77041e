#include "pc/key_words.h"

#include <array>

#include "pc/cp437.h"

namespace pc {
namespace {

// The keyboard interrupt's table: the word of each key alone, with Shift,
// with Ctrl and with Alt, by make code; 0 where it stores nothing. The
// enhanced keyboard's additions (Alt-Esc, Alt-Backspace, Ctrl-Tab and the
// like) are the words its BIOS keeps for function 10h alone.
struct KeyWords {
  std::uint16_t plain, shift, ctrl, alt;
};
constexpr KeyWords kMainKeys[] = {
    {0, 0, 0, 0},
    {0x011B, 0x011B, 0x011B, 0x0100},  // Esc
    {0x0231, 0x0221, 0, 0x7800},       // 1 !
    {0x0332, 0x0340, 0x0300, 0x7900},  // 2 @
    {0x0433, 0x0423, 0, 0x7A00},       // 3 #
    {0x0534, 0x0524, 0, 0x7B00},       // 4 $
    {0x0635, 0x0625, 0, 0x7C00},       // 5 %
    {0x0736, 0x075E, 0x071E, 0x7D00},  // 6 ^
    {0x0837, 0x0826, 0, 0x7E00},       // 7 &
    {0x0938, 0x092A, 0, 0x7F00},       // 8 *
    {0x0A39, 0x0A28, 0, 0x8000},       // 9 (
    {0x0B30, 0x0B29, 0, 0x8100},       // 0 )
    {0x0C2D, 0x0C5F, 0x0C1F, 0x8200},  // - _
    {0x0D3D, 0x0D2B, 0, 0x8300},       // = +
    {0x0E08, 0x0E08, 0x0E7F, 0x0E00},  // Backspace
    {0x0F09, 0x0F00, 0x9400, 0xA500},  // Tab
    {0x1071, 0x1051, 0x1011, 0x1000},  // Q
    {0x1177, 0x1157, 0x1117, 0x1100},  // W
    {0x1265, 0x1245, 0x1205, 0x1200},  // E
    {0x1372, 0x1352, 0x1312, 0x1300},  // R
    {0x1474, 0x1454, 0x1414, 0x1400},  // T
    {0x1579, 0x1559, 0x1519, 0x1500},  // Y
    {0x1675, 0x1655, 0x1615, 0x1600},  // U
    {0x1769, 0x1749, 0x1709, 0x1700},  // I
    {0x186F, 0x184F, 0x180F, 0x1800},  // O
    {0x1970, 0x1950, 0x1910, 0x1900},  // P
    {0x1A5B, 0x1A7B, 0x1A1B, 0x1A00},  // [ {
    {0x1B5D, 0x1B7D, 0x1B1D, 0x1B00},  // ] }
    {0x1C0D, 0x1C0D, 0x1C0A, 0x1C00},  // Enter
    {0, 0, 0, 0},                      // Ctrl
    {0x1E61, 0x1E41, 0x1E01, 0x1E00},  // A
    {0x1F73, 0x1F53, 0x1F13, 0x1F00},  // S
    {0x2064, 0x2044, 0x2004, 0x2000},  // D
    {0x2166, 0x2146, 0x2106, 0x2100},  // F
    {0x2267, 0x2247, 0x2207, 0x2200},  // G
    {0x2368, 0x2348, 0x2308, 0x2300},  // H
    {0x246A, 0x244A, 0x240A, 0x2400},  // J
    {0x256B, 0x254B, 0x250B, 0x2500},  // K
    {0x266C, 0x264C, 0x260C, 0x2600},  // L
    {0x273B, 0x273A, 0, 0x2700},       // ; :
    {0x2827, 0x2822, 0, 0x2800},       // ' "
    {0x2960, 0x297E, 0, 0x2900},       // ` ~
    {0, 0, 0, 0},                      // left Shift
    {0x2B5C, 0x2B7C, 0x2B1C, 0x2B00},  // \ |
    {0x2C7A, 0x2C5A, 0x2C1A, 0x2C00},  // Z
    {0x2D78, 0x2D58, 0x2D18, 0x2D00},  // X
    {0x2E63, 0x2E43, 0x2E03, 0x2E00},  // C
    {0x2F76, 0x2F56, 0x2F16, 0x2F00},  // V
    {0x3062, 0x3042, 0x3002, 0x3000},  // B
    {0x316E, 0x314E, 0x310E, 0x3100},  // N
    {0x326D, 0x324D, 0x320D, 0x3200},  // M
    {0x332C, 0x333C, 0, 0x3300},       // , <
    {0x342E, 0x343E, 0, 0x3400},       // . >
    {0x352F, 0x353F, 0, 0x3500},       // / ?
    {0, 0, 0, 0},                      // right Shift
    {0x372A, 0x372A, 0x9600, 0x3700},  // keypad *
    {0, 0, 0, 0},                      // Alt
    {0x3920, 0x3920, 0x3920, 0x3920},  // Space
    {0, 0, 0, 0},                      // Caps Lock
    {0x3B00, 0x5400, 0x5E00, 0x6800},  // F1
    {0x3C00, 0x5500, 0x5F00, 0x6900},  // F2
    {0x3D00, 0x5600, 0x6000, 0x6A00},  // F3
    {0x3E00, 0x5700, 0x6100, 0x6B00},  // F4
    {0x3F00, 0x5800, 0x6200, 0x6C00},  // F5
    {0x4000, 0x5900, 0x6300, 0x6D00},  // F6
    {0x4100, 0x5A00, 0x6400, 0x6E00},  // F7
    {0x4200, 0x5B00, 0x6500, 0x6F00},  // F8
    {0x4300, 0x5C00, 0x6600, 0x7000},  // F9
    {0x4400, 0x5D00, 0x6700, 0x7100},  // F10
    {0, 0, 0, 0},                      // Num Lock
    {0, 0, 0, 0},                      // Scroll Lock
    // The keypad: its shifted column holds the digits. With Alt its digits
    // make up a byte instead.
    {0x4700, 0x4737, 0x7700, 0},       // 7 Home
    {0x4800, 0x4838, 0x8D00, 0},       // 8 Up
    {0x4900, 0x4939, 0x8400, 0},       // 9 PgUp
    {0x4A2D, 0x4A2D, 0x8E00, 0x4A00},  // -
    {0x4B00, 0x4B34, 0x7300, 0},       // 4 Left
    {0x4C00, 0x4C35, 0x8F00, 0},       // 5
    {0x4D00, 0x4D36, 0x7400, 0},       // 6 Right
    {0x4E2B, 0x4E2B, 0x9000, 0x4E00},  // +
    {0x4F00, 0x4F31, 0x7500, 0},       // 1 End
    {0x5000, 0x5032, 0x9100, 0},       // 2 Down
    {0x5100, 0x5133, 0x7600, 0},       // 3 PgDn
    {0x5200, 0x5230, 0x9200, 0},       // 0 Ins
    {0x5300, 0x532E, 0x9300, 0},       // . Del
    {0, 0, 0, 0},                      // SysRq
    {0, 0, 0, 0},
    {0x565C, 0x567C, 0, 0},            // the 102nd key, \ | on the US layout
    {0x8500, 0x8700, 0x8900, 0x8B00},  // F11
    {0x8600, 0x8800, 0x8A00, 0x8C00},  // F12
};
constexpr std::size_t kMainKeyCount = sizeof kMainKeys / sizeof kMainKeys[0];
static_assert(kMainKeyCount == scan::kF12 + 1u, "one row per make code up to F12");

constexpr bool OnKeypad(std::uint8_t makeCode) { return makeCode >= scan::kHome && makeCode <= scan::kDel; }

// The keys that come after an E0h prefix: the grey cursor keys (alone and
// with Shift as their keypad twins without Num Lock, with Ctrl as the keypad
// too, with Alt words of their own, 50h on), keypad Enter and keypad /.
std::optional<KeyWords> ExtendedKeyWords(std::uint8_t makeCode) {
  switch (makeCode) {
    case scan::kEnter:
      return KeyWords{0x1C0D, 0x1C0D, 0x1C0A, 0xA600};
    case scan::kSlash:
      return KeyWords{0x352F, 0x352F, 0x9500, 0xA400};
    case scan::kPadMinus:  // keypad -, 5 and + have no grey twin
    case scan::kPad5:
    case scan::kPadPlus:
      return std::nullopt;
    default:
      break;
  }
  if (!OnKeypad(makeCode)) return std::nullopt;
  const KeyWords& keypad = kMainKeys[makeCode];
  return KeyWords{keypad.plain, keypad.plain, keypad.ctrl, KeyWord(static_cast<std::uint8_t>(makeCode + 0x50), 0)};
}

std::array<std::optional<KeyStroke>, 0x80> BuildKeyStrokes() {
  std::array<std::optional<KeyStroke>, 0x80> strokes{};
  strokes[0x00] = KeyStroke{Key{scan::OfLetterOrDigit('2')}, kCtrl};  // Ctrl-2, the only key word with character 0
  // Keys alone before keys with Shift before keys with Ctrl, and the main
  // block's keys in the order of their codes.
  const std::pair<unsigned, std::uint16_t KeyWords::*> columns[] = {
      {0, &KeyWords::plain}, {kShift, &KeyWords::shift}, {kCtrl, &KeyWords::ctrl}};
  for (const auto& [modifiers, column] : columns) {
    for (std::uint8_t makeCode = scan::kEsc; makeCode <= scan::kSpace; ++makeCode) {
      if (makeCode == scan::kPadStar) continue;
      const std::uint8_t character = kMainKeys[makeCode].*column & 0xFF;
      if (character != 0 && character < strokes.size() && !strokes[character]) {
        strokes[character] = KeyStroke{Key{makeCode}, modifiers};
      }
    }
  }
  return strokes;
}

const std::array<std::optional<KeyStroke>, 0x80> kKeyStrokes = BuildKeyStrokes();

bool Letter(std::uint8_t character) { return (character | 0x20) >= 'a' && (character | 0x20) <= 'z'; }

}  // namespace

std::optional<std::uint16_t> KeyWordOf(Key key, unsigned modifiers) {
  std::optional<KeyWords> words;
  if (key.extended) {
    words = ExtendedKeyWords(key.makeCode);
  } else if (key.makeCode < kMainKeyCount) {
    words = kMainKeys[key.makeCode];
  }
  if (!words) return std::nullopt;
  const bool ctrl = (modifiers & kCtrl) != 0;
  const bool alt = (modifiers & kAlt) != 0;
  if (ctrl && alt && key.makeCode == scan::kDel) return std::nullopt;
  // Num Lock turns the keypad's digits on, and Shift turns them off again.
  bool shift = (modifiers & kShift) != 0;
  if (!key.extended && OnKeypad(key.makeCode) && (modifiers & kNumLock)) shift = !shift;
  const std::uint16_t word = alt ? words->alt : ctrl ? words->ctrl : shift ? words->shift : words->plain;
  if (word == 0) return std::nullopt;
  return word;
}

std::optional<std::uint16_t> KeyWordOf(Key key, unsigned modifiers, std::uint8_t character) {
  if (modifiers & kAlt) return KeyWordOf(key, modifiers);
  if ((modifiers & kCtrl) && !Letter(character)) return KeyWordOf(key, modifiers);
  const std::optional<std::uint16_t> plain = KeyWordOf(key, 0);
  const std::uint8_t scanCode = plain ? static_cast<std::uint8_t>(*plain >> 8) : key.makeCode;
  return KeyWord(scanCode, (modifiers & kCtrl) ? character & 0x1F : character);
}

std::optional<KeyStroke> KeyStrokeOf(std::uint8_t character) {
  if (character >= kKeyStrokes.size()) return std::nullopt;
  return kKeyStrokes[character];
}

std::optional<std::uint16_t> CharacterKeyWord(std::uint8_t character, unsigned modifiers) {
  const std::optional<KeyStroke> stroke = KeyStrokeOf(character);
  if (!stroke) return KeyWord(0, character);
  return KeyWordOf(stroke->key, stroke->modifiers | modifiers);
}

std::optional<std::uint8_t> TextCharacter(std::uint32_t codePoint) {
  const int code = UnicodeToCp437(codePoint);
  if (code < 0x20) return std::nullopt;
  return static_cast<std::uint8_t>(code);
}

std::optional<std::uint16_t> TextKeyWord(std::uint32_t codePoint, unsigned modifiers) {
  if (codePoint < 0x80) return CharacterKeyWord(static_cast<std::uint8_t>(codePoint), modifiers);
  const std::optional<std::uint8_t> character = TextCharacter(codePoint);
  if (!character) return std::nullopt;
  return KeyWord(0, *character);
}

}  // namespace pc
