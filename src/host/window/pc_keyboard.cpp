#include "host/window/pc_keyboard.h"

#include <cstring>
#include <optional>

#include "pc/cp437.h"
#include "pc/key_words.h"
#include "pc/keyboard.h"
#include "pc/scan_codes.h"

namespace host::window {

namespace {

namespace scan = pc::scan;

// The left Alt key is Alt. The right one is AltGr on most layouts: what it
// types comes as text.
bool Alt(const SDL_Keysym& key) { return (key.mod & KMOD_LALT) != 0; }
bool Ctrl(const SDL_Keysym& key) { return (key.mod & KMOD_CTRL) != 0; }

// What is held, as the BIOS's shift flags.
unsigned Modifiers(const SDL_Keysym& key) {
  return ((key.mod & KMOD_SHIFT) ? pc::kShift : 0u) | (Ctrl(key) ? pc::kCtrl : 0u) | (Alt(key) ? pc::kAlt : 0u) |
         ((key.mod & KMOD_NUM) ? pc::kNumLock : 0u);
}

// The keypad's digit for Alt+digits, or -1.
int KeypadDigit(SDL_Scancode scancode) {
  if (scancode == SDL_SCANCODE_KP_0) return 0;
  if (scancode >= SDL_SCANCODE_KP_1 && scancode <= SDL_SCANCODE_KP_9) return scancode - SDL_SCANCODE_KP_1 + 1;
  return -1;
}

// Keys that exist on the keypad as digits and as cursor keys.
bool KeypadDualKey(SDL_Scancode scancode) { return KeypadDigit(scancode) >= 0 || scancode == SDL_SCANCODE_KP_PERIOD; }

// The keys whose codes follow an E0h prefix.
bool Extended(SDL_Scancode scancode) {
  switch (scancode) {
    case SDL_SCANCODE_UP:
    case SDL_SCANCODE_DOWN:
    case SDL_SCANCODE_LEFT:
    case SDL_SCANCODE_RIGHT:
    case SDL_SCANCODE_HOME:
    case SDL_SCANCODE_END:
    case SDL_SCANCODE_PAGEUP:
    case SDL_SCANCODE_PAGEDOWN:
    case SDL_SCANCODE_INSERT:
    case SDL_SCANCODE_DELETE:
    case SDL_SCANCODE_KP_ENTER:
    case SDL_SCANCODE_KP_DIVIDE:
    case SDL_SCANCODE_RCTRL:
    case SDL_SCANCODE_RALT:
      return true;
    default:
      return false;
  }
}

// Keys that type no text: their word comes with the key.
bool TypesNoText(SDL_Scancode scancode) {
  switch (scancode) {
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_ESCAPE:
    case SDL_SCANCODE_BACKSPACE:
    case SDL_SCANCODE_TAB:
      return true;
    default:
      return Extended(scancode) || (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F12);
  }
}

}  // namespace

std::uint8_t PcScanCode(SDL_Scancode scancode) {
  switch (scancode) {
    // Letters, in SDL's alphabetical order.
    case SDL_SCANCODE_A: return 0x1E;
    case SDL_SCANCODE_B: return 0x30;
    case SDL_SCANCODE_C: return 0x2E;
    case SDL_SCANCODE_D: return 0x20;
    case SDL_SCANCODE_E: return 0x12;
    case SDL_SCANCODE_F: return 0x21;
    case SDL_SCANCODE_G: return 0x22;
    case SDL_SCANCODE_H: return 0x23;
    case SDL_SCANCODE_I: return 0x17;
    case SDL_SCANCODE_J: return 0x24;
    case SDL_SCANCODE_K: return 0x25;
    case SDL_SCANCODE_L: return 0x26;
    case SDL_SCANCODE_M: return 0x32;
    case SDL_SCANCODE_N: return 0x31;
    case SDL_SCANCODE_O: return 0x18;
    case SDL_SCANCODE_P: return 0x19;
    case SDL_SCANCODE_Q: return 0x10;
    case SDL_SCANCODE_R: return 0x13;
    case SDL_SCANCODE_S: return 0x1F;
    case SDL_SCANCODE_T: return 0x14;
    case SDL_SCANCODE_U: return 0x16;
    case SDL_SCANCODE_V: return 0x2F;
    case SDL_SCANCODE_W: return 0x11;
    case SDL_SCANCODE_X: return 0x2D;
    case SDL_SCANCODE_Y: return 0x15;
    case SDL_SCANCODE_Z: return 0x2C;
    // The digit row, 1 to 9 then 0.
    case SDL_SCANCODE_1: return 0x02;
    case SDL_SCANCODE_2: return 0x03;
    case SDL_SCANCODE_3: return 0x04;
    case SDL_SCANCODE_4: return 0x05;
    case SDL_SCANCODE_5: return 0x06;
    case SDL_SCANCODE_6: return 0x07;
    case SDL_SCANCODE_7: return 0x08;
    case SDL_SCANCODE_8: return 0x09;
    case SDL_SCANCODE_9: return 0x0A;
    case SDL_SCANCODE_0: return 0x0B;
    case SDL_SCANCODE_MINUS: return 0x0C;
    case SDL_SCANCODE_EQUALS: return 0x0D;
    case SDL_SCANCODE_BACKSPACE: return scan::kBackspace;
    case SDL_SCANCODE_TAB: return scan::kTab;
    case SDL_SCANCODE_LEFTBRACKET: return 0x1A;
    case SDL_SCANCODE_RIGHTBRACKET: return 0x1B;
    case SDL_SCANCODE_RETURN: return scan::kEnter;
    case SDL_SCANCODE_SEMICOLON: return 0x27;
    case SDL_SCANCODE_APOSTROPHE: return 0x28;
    case SDL_SCANCODE_GRAVE: return 0x29;
    case SDL_SCANCODE_BACKSLASH: return 0x2B;
    case SDL_SCANCODE_NONUSHASH: return 0x2B;  // the same key on ISO keyboards
    case SDL_SCANCODE_COMMA: return 0x33;
    case SDL_SCANCODE_PERIOD: return 0x34;
    case SDL_SCANCODE_SLASH: return 0x35;
    case SDL_SCANCODE_SPACE: return 0x39;
    case SDL_SCANCODE_NONUSBACKSLASH: return 0x56;
    case SDL_SCANCODE_ESCAPE: return scan::kEsc;
    case SDL_SCANCODE_CAPSLOCK: return 0x3A;
    case SDL_SCANCODE_F1: return scan::F(1);
    case SDL_SCANCODE_F2: return scan::F(2);
    case SDL_SCANCODE_F3: return scan::F(3);
    case SDL_SCANCODE_F4: return scan::F(4);
    case SDL_SCANCODE_F5: return scan::F(5);
    case SDL_SCANCODE_F6: return scan::F(6);
    case SDL_SCANCODE_F7: return scan::F(7);
    case SDL_SCANCODE_F8: return scan::F(8);
    case SDL_SCANCODE_F9: return scan::F(9);
    case SDL_SCANCODE_F10: return scan::F(10);
    case SDL_SCANCODE_F11: return 0x57;
    case SDL_SCANCODE_F12: return 0x58;
    case SDL_SCANCODE_PRINTSCREEN: return 0x37;
    case SDL_SCANCODE_SCROLLLOCK: return 0x46;
    case SDL_SCANCODE_NUMLOCKCLEAR: return 0x45;
    // The keypad; its grey keys share the codes of their twins.
    case SDL_SCANCODE_KP_7: return scan::kHome;
    case SDL_SCANCODE_KP_8: return scan::kUp;
    case SDL_SCANCODE_KP_9: return scan::kPgUp;
    case SDL_SCANCODE_KP_MINUS: return 0x4A;
    case SDL_SCANCODE_KP_4: return scan::kLeft;
    case SDL_SCANCODE_KP_5: return 0x4C;
    case SDL_SCANCODE_KP_6: return scan::kRight;
    case SDL_SCANCODE_KP_PLUS: return 0x4E;
    case SDL_SCANCODE_KP_1: return scan::kEnd;
    case SDL_SCANCODE_KP_2: return scan::kDown;
    case SDL_SCANCODE_KP_3: return scan::kPgDn;
    case SDL_SCANCODE_KP_0: return scan::kIns;
    case SDL_SCANCODE_KP_PERIOD: return scan::kDel;
    case SDL_SCANCODE_KP_ENTER: return scan::kEnter;
    case SDL_SCANCODE_KP_DIVIDE: return 0x35;
    case SDL_SCANCODE_KP_MULTIPLY: return 0x37;
    case SDL_SCANCODE_HOME: return scan::kHome;
    case SDL_SCANCODE_UP: return scan::kUp;
    case SDL_SCANCODE_PAGEUP: return scan::kPgUp;
    case SDL_SCANCODE_LEFT: return scan::kLeft;
    case SDL_SCANCODE_RIGHT: return scan::kRight;
    case SDL_SCANCODE_END: return scan::kEnd;
    case SDL_SCANCODE_DOWN: return scan::kDown;
    case SDL_SCANCODE_PAGEDOWN: return scan::kPgDn;
    case SDL_SCANCODE_INSERT: return scan::kIns;
    case SDL_SCANCODE_DELETE: return scan::kDel;
    // Modifiers.
    case SDL_SCANCODE_LCTRL: return 0x1D;
    case SDL_SCANCODE_RCTRL: return 0x1D;
    case SDL_SCANCODE_LSHIFT: return 0x2A;
    case SDL_SCANCODE_RSHIFT: return 0x36;
    case SDL_SCANCODE_LALT: return 0x38;
    case SDL_SCANCODE_RALT: return 0x38;
    case SDL_SCANCODE_LGUI: return 0x5B;
    case SDL_SCANCODE_RGUI: return 0x5C;
    case SDL_SCANCODE_APPLICATION: return 0x5D;
    default: return 0;  // Pause sends no release code; the rest are not PC keys
  }
}

std::uint8_t PcScanCodeOfX11Key(unsigned keycode) {
  if (keycode < 8) return 0;
  const unsigned code = keycode - 8;
  // Linux numbers the main block and the keypad by their set 1 codes.
  if (code >= 1 && code <= 88 && code != 84) return static_cast<std::uint8_t>(code);
  switch (code) {
    case 96: return scan::kEnter;  // keypad Enter
    case 97: return 0x1D;   // right Ctrl
    case 98: return 0x35;   // keypad /
    case 99: return 0x37;   // Print Screen
    case 100: return 0x38;  // right Alt
    case 102: return scan::kHome;
    case 103: return scan::kUp;
    case 104: return scan::kPgUp;
    case 105: return scan::kLeft;
    case 106: return scan::kRight;
    case 107: return scan::kEnd;
    case 108: return scan::kDown;
    case 109: return scan::kPgDn;
    case 110: return scan::kIns;
    case 111: return scan::kDel;
    case 125: return 0x5B;  // left Windows key
    case 126: return 0x5C;  // right Windows key
    case 127: return 0x5D;  // menu key
    default: return 0;
  }
}

bool PcKeyboard::Handle(const SDL_Event& event) {
  switch (event.type) {
    case SDL_KEYDOWN:
      return KeyDown(event.key.keysym);
    case SDL_KEYUP:
      return KeyUp(event.key.keysym);
    case SDL_TEXTINPUT:
      return Text(event.text.text);
    default:
      return false;
  }
}

// A typed key word leaves port 60h as the keys are: a key still held shows
// its make code until SDL reports it released.
void PcKeyboard::Type(std::uint16_t keyWord) {
  const std::uint8_t port = keyboard_.dataPort();
  keyboard_.Type(keyWord);
  keyboard_.SetDataPort(port);
}

bool PcKeyboard::KeyDown(const SDL_Keysym& key) {
  const SDL_Scancode scancode = key.scancode;
  const std::uint8_t scanCode = PcScanCode(scancode);
  if (scanCode != 0) keyboard_.SetDataPort(scanCode);
  textScanCode_ = scanCode;
  dropText_ = false;

  if (Ctrl(key) && (scancode == SDL_SCANCODE_PAUSE || scancode == SDL_SCANCODE_CANCEL)) {
    keyboard_.CtrlBreak();
    return true;
  }
  const int digit = KeypadDigit(scancode);
  if ((key.mod & KMOD_ALT) && !Ctrl(key) && digit >= 0) {
    altCode_.Digit(digit);
    dropText_ = true;
    return false;
  }
  if (!(key.mod & KMOD_ALT)) altCode_.Cancel();
  if (scanCode == 0) return false;

  const pc::Key pcKey{scanCode, Extended(scancode)};
  const unsigned modifiers = Modifiers(key);
  std::optional<std::uint16_t> word;
  if (KeypadDualKey(scancode)) {
    // The digit is typed here, as the BIOS does, not left to the text: X
    // servers give none for Shift with the keypad. The decimal point comes
    // as text, in the form the layout gives it.
    const bool digits = ((modifiers & pc::kNumLock) != 0) != ((modifiers & pc::kShift) != 0);
    if (digits && digit < 0 && !(modifiers & (pc::kCtrl | pc::kAlt))) return false;
    word = pc::KeyWordOf(pcKey, modifiers);
  } else if (modifiers & (pc::kCtrl | pc::kAlt)) {
    // Ctrl with a letter is that letter's control code on the host's
    // layout (Ctrl-Z is the key that shows Z).
    const bool character = key.sym > 0x20 && key.sym < 0x7F;
    word = character ? pc::KeyWordOf(pcKey, modifiers, static_cast<std::uint8_t>(key.sym))
                     : pc::KeyWordOf(pcKey, modifiers);
  } else if (TypesNoText(scancode)) {
    word = pc::KeyWordOf(pcKey, modifiers);
  } else {
    return false;  // the key word comes with the key's text
  }
  // What SDL sends as this key's text is not typed again.
  dropText_ = true;
  if (!word) return false;
  Type(*word);
  return true;
}

bool PcKeyboard::KeyUp(const SDL_Keysym& key) {
  const std::uint8_t scanCode = PcScanCode(key.scancode);
  if (scanCode != 0) keyboard_.SetDataPort(static_cast<std::uint8_t>(scanCode | scan::kReleased));
  if (key.scancode == SDL_SCANCODE_LALT || key.scancode == SDL_SCANCODE_RALT) {
    if (const std::optional<std::uint16_t> word = altCode_.AltReleased()) {
      Type(*word);
      return true;
    }
  }
  return false;
}

bool PcKeyboard::Text(const char* utf8) {
  if (dropText_ || altCode_.composing()) {
    dropText_ = false;
    return false;
  }
  bool typed = false;
  const auto* text = reinterpret_cast<const std::uint8_t*>(utf8);
  for (std::size_t at = 0, size = std::strlen(utf8); at < size;) {
    std::size_t used;
    std::uint32_t codePoint;
    const pc::Utf8 decoded = pc::DecodeUtf8(text + at, size - at, used, codePoint);
    at += used;
    // Malformed (SDL sends none), or no form in code page 437 that text types.
    const std::optional<std::uint8_t> code =
        decoded == pc::Utf8::Character ? pc::TextCharacter(codePoint) : std::nullopt;
    if (!code) continue;
    Type(pc::KeyWord(textScanCode_, *code));
    textScanCode_ = 0;  // text beyond the first character came from no key
    typed = true;
  }
  return typed;
}

}  // namespace host::window
