#include "host/web/web_keyboard.h"

#include <cstring>
#include <optional>

#include "pc/cp437.h"
#include "pc/key_words.h"
#include "pc/keyboard.h"
#include "pc/scan_codes.h"

namespace host::web {
namespace {

namespace scan = pc::scan;

struct NamedKey {
  const char* code;
  std::uint8_t makeCode;
  bool extended;
};

// KeyboardEvent.code names a key by its place on a US keyboard, as set 1
// does; the letters and digits are found from their rows below.
constexpr NamedKey kNamedKeys[] = {
    {"Escape", scan::kEsc, false},
    {"Minus", 0x0C, false},
    {"Equal", 0x0D, false},
    {"Backspace", scan::kBackspace, false},
    {"Tab", scan::kTab, false},
    {"BracketLeft", 0x1A, false},
    {"BracketRight", 0x1B, false},
    {"Enter", scan::kEnter, false},
    {"ControlLeft", 0x1D, false},
    {"Semicolon", 0x27, false},
    {"Quote", 0x28, false},
    {"Backquote", 0x29, false},
    {"ShiftLeft", 0x2A, false},
    {"Backslash", 0x2B, false},
    {"Comma", 0x33, false},
    {"Period", 0x34, false},
    {"Slash", 0x35, false},
    {"ShiftRight", 0x36, false},
    {"NumpadMultiply", 0x37, false},
    {"AltLeft", 0x38, false},
    {"Space", 0x39, false},
    {"CapsLock", 0x3A, false},
    {"NumLock", 0x45, false},
    {"ScrollLock", 0x46, false},
    {"Numpad7", scan::kHome, false},
    {"Numpad8", scan::kUp, false},
    {"Numpad9", scan::kPgUp, false},
    {"NumpadSubtract", 0x4A, false},
    {"Numpad4", scan::kLeft, false},
    {"Numpad5", 0x4C, false},
    {"Numpad6", scan::kRight, false},
    {"NumpadAdd", 0x4E, false},
    {"Numpad1", scan::kEnd, false},
    {"Numpad2", scan::kDown, false},
    {"Numpad3", scan::kPgDn, false},
    {"Numpad0", scan::kIns, false},
    {"NumpadDecimal", scan::kDel, false},
    {"IntlBackslash", 0x56, false},
    {"F11", scan::kF11, false},
    {"F12", scan::kF12, false},
    {"NumpadEnter", scan::kEnter, true},
    {"ControlRight", 0x1D, true},
    {"NumpadDivide", 0x35, true},
    {"PrintScreen", 0x37, true},
    {"AltRight", 0x38, true},
    {"Home", scan::kHome, true},
    {"ArrowUp", scan::kUp, true},
    {"PageUp", scan::kPgUp, true},
    {"ArrowLeft", scan::kLeft, true},
    {"ArrowRight", scan::kRight, true},
    {"End", scan::kEnd, true},
    {"ArrowDown", scan::kDown, true},
    {"PageDown", scan::kPgDn, true},
    {"Insert", scan::kIns, true},
    {"Delete", scan::kDel, true},
    {"MetaLeft", 0x5B, true},
    {"MetaRight", 0x5C, true},
    {"ContextMenu", 0x5D, true},
};

// The letter rows and the digit row, each key's make code one more than the
// one before it.
constexpr struct {
  const char* keys;
  std::uint8_t first;
} kRows[] = {{"QWERTYUIOP", 0x10}, {"ASDFGHJKL", 0x1E}, {"ZXCVBNM", 0x2C}, {"1234567890", 0x02}};

std::optional<pc::Key> PcKeyOf(const std::string& code) {
  const bool letter = code.size() == 4 && code.compare(0, 3, "Key") == 0;
  const bool digit = code.size() == 6 && code.compare(0, 5, "Digit") == 0;
  if (letter || digit) {
    for (const auto& row : kRows) {
      if (const char* at = std::strchr(row.keys, code.back())) {
        return pc::Key{static_cast<std::uint8_t>(row.first + (at - row.keys)), false};
      }
    }
    return std::nullopt;
  }
  if (code.size() == 2 && code[0] == 'F' && code[1] >= '1' && code[1] <= '9') return pc::keys::F(code[1] - '0');
  if (code == "F10") return pc::keys::F(10);
  for (const NamedKey& key : kNamedKeys) {
    if (code == key.code) return pc::Key{key.makeCode, key.extended};
  }
  return std::nullopt;  // Pause sends no release code; the rest are not PC keys
}

// The keypad's digit for Alt+digits, or -1.
int KeypadDigit(const std::string& code) {
  return code.size() == 7 && code.compare(0, 6, "Numpad") == 0 && code[6] >= '0' && code[6] <= '9' ? code[6] - '0' : -1;
}

// Keys that exist on the keypad as digits and as cursor keys.
bool KeypadDualKey(const std::string& code) { return KeypadDigit(code) >= 0 || code == "NumpadDecimal"; }

// Keys that type no text: their word comes from the key alone.
bool TypesNoText(const std::string& code, pc::Key key) {
  return key.extended || code == "Enter" || code == "Escape" || code == "Backspace" || code == "Tab" ||
         (key.makeCode >= scan::kF1 && key.makeCode <= scan::kF10) || key.makeCode == scan::kF11 ||
         key.makeCode == scan::kF12;
}

// The one character `key` names (KeyboardEvent.key is the character typed,
// or a name such as "Dead" or "Shift"), or none.
std::optional<std::uint32_t> OneCharacter(const std::string& key) {
  std::size_t used;
  std::uint32_t codePoint;
  const auto* data = reinterpret_cast<const std::uint8_t*>(key.data());
  if (key.empty() || pc::DecodeUtf8(data, key.size(), used, codePoint) != pc::Utf8::Character || used != key.size()) {
    return std::nullopt;
  }
  return codePoint;
}

}  // namespace

std::uint8_t PcScanCodeOfCode(const std::string& code) {
  const std::optional<pc::Key> key = PcKeyOf(code);
  return key ? key->makeCode : 0;
}

// A typed key word leaves port 60h as the keys are: a key still held shows
// its make code until the page reports it released.
void WebKeyboard::Type(std::uint16_t keyWord) {
  const std::uint8_t port = keyboard_.dataPort();
  if (keyboard_.Type(keyWord)) ++typed_;
  keyboard_.SetDataPort(port);
}

void WebKeyboard::CtrlBreak() {
  keyboard_.CtrlBreak();
  ++typed_;
}

void WebKeyboard::Held(const std::string& code) {
  if (const std::uint8_t scanCode = PcScanCodeOfCode(code)) keyboard_.SetDataPort(scanCode);
}

bool WebKeyboard::KeyDown(const std::string& code, const std::string& key, unsigned webModifiers) {
  const std::optional<pc::Key> pcKey = PcKeyOf(code);
  if (pcKey) keyboard_.SetDataPort(pcKey->makeCode);
  // AltGr (which some systems report as Ctrl and Alt) types the key's text.
  const bool altGraph = (webModifiers & kWebAltGraph) != 0;
  const bool ctrl = !altGraph && (webModifiers & kWebCtrl);
  const bool alt = !altGraph && (webModifiers & kWebAlt);

  if (ctrl && code == "Pause") {
    keyboard_.CtrlBreak();
    return true;
  }
  const int digit = KeypadDigit(code);
  if (alt && !ctrl && digit >= 0) {
    altCode_.Digit(digit);
    return false;
  }
  if (!alt) altCode_.Cancel();
  if (!pcKey) return false;

  const unsigned modifiers = ((webModifiers & kWebShift) ? pc::kShift : 0u) | (ctrl ? pc::kCtrl : 0u) |
                             (alt ? pc::kAlt : 0u) | ((webModifiers & kWebNumLock) ? pc::kNumLock : 0u);
  const std::optional<std::uint32_t> character = OneCharacter(key);
  std::optional<std::uint16_t> word;
  if (KeypadDualKey(code)) {
    // Digits are the BIOS's to type; the decimal point comes as the key's
    // text, in the form the layout gives it.
    const bool digits = ((modifiers & pc::kNumLock) != 0) != ((modifiers & pc::kShift) != 0);
    if (digits && digit < 0 && !(modifiers & (pc::kCtrl | pc::kAlt))) {
      const std::optional<std::uint8_t> typed = character ? pc::TextCharacter(*character) : std::nullopt;
      if (!typed) return false;
      word = pc::KeyWord(pcKey->makeCode, *typed);
    } else {
      word = pc::KeyWordOf(*pcKey, modifiers);
    }
  } else if (modifiers & (pc::kCtrl | pc::kAlt)) {
    // Ctrl with a letter is that letter's control code on the page's layout
    // (Ctrl-Z is the key that shows Z); other keys give their own word.
    std::optional<std::uint8_t> ascii;
    if (character && *character > 0x20 && *character < 0x7F) {
      const char c = static_cast<char>(*character);
      if (c >= 'A' && c <= 'Z')
        ascii = static_cast<std::uint8_t>(c - 'A' + 'a');
      else if (!(modifiers & pc::kShift))
        ascii = static_cast<std::uint8_t>(c);
    }
    word = ascii ? pc::KeyWordOf(*pcKey, modifiers, *ascii) : pc::KeyWordOf(*pcKey, modifiers);
  } else if (TypesNoText(code, *pcKey)) {
    word = pc::KeyWordOf(*pcKey, modifiers);
  } else {
    // The key's text, with the key's scan code, as the layout types it.
    const std::optional<std::uint8_t> typed = character ? pc::TextCharacter(*character) : std::nullopt;
    if (typed) word = pc::KeyWord(pcKey->makeCode, *typed);
  }
  if (!word) return false;
  Type(*word);
  return true;
}

bool WebKeyboard::KeyUp(const std::string& code) {
  const std::uint8_t scanCode = PcScanCodeOfCode(code);
  if (scanCode != 0) keyboard_.SetDataPort(static_cast<std::uint8_t>(scanCode | scan::kReleased));
  if (code == "AltLeft" || code == "AltRight") {
    if (const std::optional<std::uint16_t> word = altCode_.AltReleased()) {
      Type(*word);
      return true;
    }
  }
  return false;
}

bool WebKeyboard::Text(const std::string& utf8) {
  bool typed = false;
  const auto* text = reinterpret_cast<const std::uint8_t*>(utf8.data());
  for (std::size_t at = 0; at < utf8.size();) {
    std::size_t used;
    std::uint32_t codePoint;
    const pc::Utf8 decoded = pc::DecodeUtf8(text + at, utf8.size() - at, used, codePoint);
    at += used;
    if (decoded != pc::Utf8::Character) continue;
    if (codePoint == '\n') codePoint = '\r';  // a pasted line ends with Enter
    if (codePoint == '\r' && at < utf8.size() && text[at] == '\n') ++at;
    const std::optional<std::uint16_t> word = pc::TextKeyWord(codePoint);
    if (!word || !keyboard_.Type(*word)) continue;
    ++typed_;
    typed = true;
  }
  return typed;
}

}  // namespace host::web
