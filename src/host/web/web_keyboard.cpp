#include "host/web/web_keyboard.h"

#include <optional>

#include "pc/cp437.h"
#include "pc/scan_codes.h"

namespace host::web {
namespace {

namespace scan = pc::scan;
namespace keys = pc::keys;

struct CodeKey {
  const char* code;
  pc::Key key;
};

// KeyboardEvent.code names a key by its place on a US keyboard, as set 1
// does. The keys besides the letters (KeyA), the digit row (Digit1) and F1
// to F12, which are found by their names; the grey keys are extended (E0h).
constexpr CodeKey kCodeKeys[] = {
    {"Escape", keys::kEsc},
    {"Minus", {scan::kMinus}},
    {"Equal", {scan::kEquals}},
    {"Backspace", keys::kBackspace},
    {"Tab", keys::kTab},
    {"BracketLeft", {scan::kLeftBracket}},
    {"BracketRight", {scan::kRightBracket}},
    {"Enter", keys::kEnter},
    {"ControlLeft", {scan::kCtrl}},
    {"Semicolon", {scan::kSemicolon}},
    {"Quote", {scan::kApostrophe}},
    {"Backquote", {scan::kGrave}},
    {"ShiftLeft", {scan::kLeftShift}},
    {"Backslash", {scan::kBackslash}},
    {"Comma", {scan::kComma}},
    {"Period", {scan::kPeriod}},
    {"Slash", {scan::kSlash}},
    {"ShiftRight", {scan::kRightShift}},
    {"NumpadMultiply", {scan::kPadStar}},
    {"AltLeft", {scan::kAlt}},
    {"Space", {scan::kSpace}},
    {"CapsLock", {scan::kCapsLock}},
    {"NumLock", {scan::kNumLock}},
    {"ScrollLock", {scan::kScrollLock}},
    {"Numpad7", {scan::kHome}},
    {"Numpad8", {scan::kUp}},
    {"Numpad9", {scan::kPgUp}},
    {"NumpadSubtract", {scan::kPadMinus}},
    {"Numpad4", {scan::kLeft}},
    {"Numpad5", {scan::kPad5}},
    {"Numpad6", {scan::kRight}},
    {"NumpadAdd", {scan::kPadPlus}},
    {"Numpad1", {scan::kEnd}},
    {"Numpad2", {scan::kDown}},
    {"Numpad3", {scan::kPgDn}},
    {"Numpad0", {scan::kIns}},
    {"NumpadDecimal", {scan::kDel}},
    {"IntlBackslash", {scan::k102nd}},
    {"NumpadEnter", {scan::kEnter, true}},
    {"ControlRight", {scan::kCtrl, true}},
    {"NumpadDivide", {scan::kSlash, true}},
    {"PrintScreen", {scan::kPadStar, true}},
    {"AltRight", {scan::kAlt, true}},
    {"Pause", keys::kPause},
    {"Home", keys::kHome},
    {"ArrowUp", keys::kUp},
    {"PageUp", keys::kPgUp},
    {"ArrowLeft", keys::kLeft},
    {"ArrowRight", keys::kRight},
    {"End", keys::kEnd},
    {"ArrowDown", keys::kDown},
    {"PageDown", keys::kPgDn},
    {"Insert", keys::kIns},
    {"Delete", keys::kDel},
    {"MetaLeft", {scan::kLeftWindows, true}},
    {"MetaRight", {scan::kRightWindows, true}},
    {"ContextMenu", {scan::kMenu, true}},
};

// What is held. AltGr (which some systems report as Ctrl and Alt besides)
// is neither Ctrl nor Alt.
unsigned Modifiers(unsigned web) {
  const bool altGr = (web & kWebAltGraph) != 0;
  return ((web & kWebShift) ? pc::kShift : 0u) | ((web & kWebCtrl) && !altGr ? pc::kCtrl : 0u) |
         ((web & kWebAlt) && !altGr ? pc::kAlt : 0u) | (altGr ? kAltGr : 0u) |
         ((web & kWebNumLock) ? pc::kNumLock : 0u);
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

pc::Key PcKeyOfCode(const std::string& code) {
  const char last = code.empty() ? '\0' : code.back();
  const bool letter = code.size() == 4 && code.compare(0, 3, "Key") == 0 && last >= 'A' && last <= 'Z';
  const bool digit = code.size() == 6 && code.compare(0, 5, "Digit") == 0 && last >= '0' && last <= '9';
  if (letter || digit) return {scan::OfLetterOrDigit(last)};
  for (int n = 1; n <= 12; ++n) {
    if (code == "F" + std::to_string(n)) return keys::F(n);
  }
  for (const CodeKey& key : kCodeKeys) {
    if (code == key.code) return key.key;
  }
  return {};
}

bool WebKeyboard::KeyDown(const std::string& code, const std::string& key, unsigned modifiers) {
  const std::optional<std::uint32_t> character = OneCharacter(key);
  bool typed = keys_.KeyDown(PcKeyOfCode(code), Modifiers(modifiers), character.value_or(0));
  if (character) typed |= keys_.KeyText(key);
  return typed;
}

bool WebKeyboard::KeyUp(const std::string& code) { return keys_.KeyUp(PcKeyOfCode(code)); }

}  // namespace host::web
