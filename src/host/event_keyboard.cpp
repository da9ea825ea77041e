#include "host/event_keyboard.h"

#include <optional>

#include "pc/cp437.h"
#include "pc/keyboard.h"
#include "pc/scan_codes.h"

namespace host {
namespace {

namespace scan = pc::scan;

// The keypad's keys without a prefix, from 7 (Home) to . (Del), by what they
// show with Num Lock.
constexpr char kKeypad[] = "789-456+1230.";

char KeypadCharacter(pc::Key key) {
  if (key.extended || key.makeCode < scan::kHome || key.makeCode > scan::kDel) return 0;
  return kKeypad[key.makeCode - scan::kHome];
}

// The keypad's digit for Alt+digits, or -1.
int KeypadDigit(pc::Key key) {
  const char c = KeypadCharacter(key);
  return c >= '0' && c <= '9' ? c - '0' : -1;
}

// Keys that exist on the keypad as digits and as cursor keys.
bool KeypadDualKey(pc::Key key) { return KeypadDigit(key) >= 0 || KeypadCharacter(key) == '.'; }

// Keys that type no text: their word comes with the key.
bool TypesNoText(pc::Key key) {
  switch (key.makeCode) {
    case scan::kEnter:
    case scan::kEsc:
    case scan::kBackspace:
    case scan::kTab:
    case scan::kF11:
    case scan::kF12:
      return true;
    default:
      return key.extended || (key.makeCode >= scan::kF1 && key.makeCode <= scan::kF10);
  }
}

// Calls `character` with each code point of `utf8`; malformed bytes are
// dropped (the hosts send none).
template <typename Character>
void ForEachCodePoint(std::string_view utf8, Character character) {
  const auto* text = reinterpret_cast<const std::uint8_t*>(utf8.data());
  for (std::size_t at = 0; at < utf8.size();) {
    std::size_t used;
    std::uint32_t codePoint;
    const pc::Utf8 decoded = pc::DecodeUtf8(text + at, utf8.size() - at, used, codePoint);
    at += used;
    if (decoded == pc::Utf8::Character) character(codePoint);
  }
}

}  // namespace

std::uint8_t PortCode(pc::Key key) { return key == pc::keys::kPause ? 0 : key.makeCode; }

// A typed key word leaves port 60h as the keys are: a key still held shows
// its make code until the host reports it released.
void EventKeyboard::Type(std::uint16_t keyWord) {
  const std::uint8_t port = keyboard_.dataPort();
  if (keyboard_.Type(keyWord)) ++typed_;
  keyboard_.SetDataPort(port);
}

void EventKeyboard::CtrlBreak() {
  keyboard_.CtrlBreak();
  ++typed_;
}

void EventKeyboard::Held(pc::Key key) {
  if (const std::uint8_t code = PortCode(key)) keyboard_.SetDataPort(code);
}

bool EventKeyboard::KeyDown(pc::Key key, unsigned modifiers, std::uint32_t character) {
  const bool ctrl = (modifiers & pc::kCtrl) != 0;
  const bool alt = (modifiers & pc::kAlt) != 0;
  Held(key);
  textScanCode_ = PortCode(key);
  // With Ctrl or Alt a key gives its own word, never its text.
  dropText_ = ctrl || alt;

  if (key == pc::keys::kPause && ctrl) {
    CtrlBreak();
    return true;
  }
  const bool altHeld = (modifiers & (pc::kAlt | kAltGr)) != 0;
  const int digit = KeypadDigit(key);
  if (altHeld && !ctrl && digit >= 0) {
    altCode_.Digit(digit);
    dropText_ = true;
    return false;
  }
  if (!altHeld) altCode_.Cancel();
  if (PortCode(key) == 0) return false;

  modifiers &= pc::kShift | pc::kCtrl | pc::kAlt | pc::kNumLock;
  std::optional<std::uint16_t> word;
  if (KeypadDualKey(key)) {
    // The digit is typed here, as the BIOS does, not left to the text
    // (X servers send none for Shift with the keypad). The decimal point
    // comes as text, in the form the layout gives it.
    const bool digits = ((modifiers & pc::kNumLock) != 0) != ((modifiers & pc::kShift) != 0);
    if (digits && digit < 0 && !ctrl && !alt) return false;
    word = pc::KeyWordOf(key, modifiers);
  } else if (ctrl || alt) {
    const bool printable = character > 0x20 && character < 0x7F;
    word = printable ? pc::KeyWordOf(key, modifiers, static_cast<std::uint8_t>(character))
                     : pc::KeyWordOf(key, modifiers);
  } else if (TypesNoText(key)) {
    word = pc::KeyWordOf(key, modifiers);
  } else {
    return false;  // the key word comes with the key's text
  }
  dropText_ = true;
  if (!word) return false;
  Type(*word);
  return true;
}

bool EventKeyboard::KeyUp(pc::Key key) {
  if (const std::uint8_t code = PortCode(key)) keyboard_.SetDataPort(static_cast<std::uint8_t>(code | scan::kReleased));
  if (key.makeCode != scan::kAlt) return false;
  const std::optional<std::uint16_t> word = altCode_.AltReleased();
  if (!word) return false;
  Type(*word);
  return true;
}

bool EventKeyboard::KeyText(std::string_view utf8) {
  if (dropText_ || altCode_.composing()) {
    dropText_ = false;
    return false;
  }
  bool typed = false;
  ForEachCodePoint(utf8, [&](std::uint32_t codePoint) {
    const std::optional<std::uint8_t> code = pc::TextCharacter(codePoint);
    if (!code) return;
    Type(pc::KeyWord(textScanCode_, *code));
    textScanCode_ = 0;  // text beyond the first character came from no key
    typed = true;
  });
  return typed;
}

// Pasted keys go down and come up: port 60h is left as a terminal's keys
// leave it.
bool EventKeyboard::Paste(std::string_view utf8) {
  bool typed = false;
  bool afterReturn = false;
  ForEachCodePoint(utf8, [&](std::uint32_t codePoint) {
    const bool lineFeedAfterReturn = afterReturn && codePoint == '\n';
    afterReturn = codePoint == '\r';
    if (lineFeedAfterReturn) return;  // CR LF is one line break
    if (codePoint == '\n') codePoint = '\r';
    const std::optional<std::uint16_t> word = pc::TextKeyWord(codePoint);
    if (!word || !keyboard_.Type(*word)) return;
    ++typed_;
    typed = true;
  });
  return typed;
}

}  // namespace host
