// The PC's keyboard translation: a key pressed with Shift, Ctrl or Alt held
// becomes the key word the keyboard interrupt of an enhanced (101/102-key)
// keyboard's BIOS stores, US layout. Every host goes through it, whether it
// knows keys (the window), characters (a terminal, a key script) or both.
//
// The words are those INT 16h function 10h returns, with the E0h bytes of
// the enhanced keyboard's extra keys read as function 00h reads them: the
// grey cursor keys as their keypad twins (character 0, not E0h), keypad
// Enter and keypad / with the scan codes of Enter and /.
#pragma once

#include <cstdint>
#include <optional>

#include "pc/scan_codes.h"

namespace pc {

// A key by its set 1 make code; `extended` for a key whose codes follow an
// E0h prefix (the grey cursor block, keypad Enter and /, right Ctrl and Alt).
struct Key {
  std::uint8_t makeCode = 0;
  bool extended = false;
  constexpr bool operator==(Key other) const { return makeCode == other.makeCode && extended == other.extended; }
};

// The keys the hosts name.
namespace keys {
constexpr Key kEsc{scan::kEsc};
constexpr Key kBackspace{scan::kBackspace};
constexpr Key kTab{scan::kTab};
constexpr Key kEnter{scan::kEnter};
constexpr Key kUp{scan::kUp, true};
constexpr Key kDown{scan::kDown, true};
constexpr Key kLeft{scan::kLeft, true};
constexpr Key kRight{scan::kRight, true};
constexpr Key kHome{scan::kHome, true};
constexpr Key kEnd{scan::kEnd, true};
constexpr Key kPgUp{scan::kPgUp, true};
constexpr Key kPgDn{scan::kPgDn, true};
constexpr Key kIns{scan::kIns, true};
constexpr Key kDel{scan::kDel, true};
// F1 to F12 by number.
constexpr Key F(int n) { return Key{scan::F(n)}; }
// Pause sends E1h 1Dh 45h alone and E0h 46h (Break) with Ctrl held, which
// the keyboard interrupt takes as Ctrl-Break; never a release code. Hosts
// name it by the second.
constexpr Key kPause{scan::kScrollLock, true};
}  // namespace keys

// What is held with a key, as the bits of the BIOS's shift flags (40:17h).
// Either Shift, Ctrl or Alt key counts.
enum KeyModifier : unsigned {
  kShift = 0x01,
  kCtrl = 0x04,
  kAlt = 0x08,
  kNumLock = 0x20,  // the keypad gives digits (Shift turns it round)
};

// The key word for `key` pressed with `modifiers`. Alt goes before Ctrl and
// Ctrl before Shift, as in the BIOS. None where the BIOS stores nothing:
// combinations its tables leave empty (Ctrl-1, Alt-Ins on the keypad), Alt
// with a keypad digit (the digits make up a byte typed when Alt goes up),
// Ctrl-Alt-Del (the BIOS restarts the PC), the modifier and lock keys.
std::optional<std::uint16_t> KeyWordOf(Key key, unsigned modifiers);

// The key word for a key of the main block that types `character` (code page
// 437) on the host's layout, Shift and AltGr already applied: the character
// with the key's scan code, as a keyboard driver for that layout gives it;
// with Ctrl, a letter's control code (Ctrl-Z is the key that shows Z) and
// the key's own Ctrl word otherwise; with Alt, the key's Alt word.
std::optional<std::uint16_t> KeyWordOf(Key key, unsigned modifiers, std::uint8_t character);

// The key that types `character` on the US layout, and what it needs held:
// Shift for capitals and the top row's signs, Ctrl for control codes (00h
// is Ctrl-2). A key of its own comes first: 08h is Backspace, 09h Tab, 0Dh
// Enter, 1Bh Esc; 0Ah is Ctrl-Enter, 7Fh Ctrl-Backspace. None for the bytes
// from 80h up, which no key types.
struct KeyStroke {
  Key key;
  unsigned modifiers = 0;
};
std::optional<KeyStroke> KeyStrokeOf(std::uint8_t character);

// The key word for `character` typed on the US layout with `modifiers` held
// besides (Shift is already in the character). A byte no key types comes
// with scan code 0, as Alt with the keypad's digits types it, whatever is
// held.
std::optional<std::uint16_t> CharacterKeyWord(std::uint8_t character, unsigned modifiers = 0);

// The code page 437 character that text showing `codePoint` types: 20h-FFh
// only. The glyphs the display shows for control codes (U+263A for 01h,
// U+266A for 0Dh) are text, and text never types a control code: those come
// from their own keys (Enter, Esc, Ctrl with a letter). None when code page
// 437 has no such character or only its control code.
std::optional<std::uint8_t> TextCharacter(std::uint32_t codePoint);

// The same for a character that came as text (a Unicode code point). An
// ASCII character, control codes included, is the key that types it, as a
// terminal sends them; any other is a TextCharacter from no key.
std::optional<std::uint16_t> TextKeyWord(std::uint32_t codePoint, unsigned modifiers = 0);

// Alt held with digits on the keypad, as the keyboard interrupt takes them:
// it adds up the code, modulo 256, and when Alt goes up stores it as a
// character from no key (scan code 0), nothing for a zero.
class AltKeypadCode {
 public:
  void Digit(int digit) { code_ = ((code_ < 0 ? 0 : code_) * 10 + digit) & 0xFF; }
  bool composing() const { return code_ >= 0; }
  void Cancel() { code_ = -1; }
  // Alt went up: the key word to type, if any.
  std::optional<std::uint16_t> AltReleased() {
    const int code = code_;
    code_ = -1;
    if (code <= 0) return std::nullopt;
    return KeyWord(0, static_cast<std::uint8_t>(code));
  }

 private:
  int code_ = -1;  // -1: no digit typed since Alt went down
};

}  // namespace pc
