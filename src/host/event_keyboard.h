// A PC keyboard for a host that reports keys by their place as they go down
// and up, and the text they type: the window (SDL), the browser, a Windows
// console or window. The host's adapter only names its keys as the PC's
// (scan code set 1) and says what is held; the keyboard turns them into
// what a PC's keyboard controller and BIOS deliver (port 60h, the key words
// of the BIOS buffer, Ctrl-Break) through the PC's keyboard translation
// (pc/key_words.h).
//
// Some hosts send a key's text with the key (the browser, a Windows
// console), others after it (SDL, a Windows window's WM_CHAR); either way
// it comes to KeyText after KeyDown.
#pragma once

#include <cstdint>
#include <string_view>

#include "pc/key_words.h"

namespace pc {
class Keyboard;
}

namespace host {

// Held with a key, besides the BIOS's shift flags (pc::KeyModifier): the
// right Alt key as AltGr, which types a layout's third characters (they
// come as the key's text) and which the keyboard interrupt sees as Alt when
// the keypad's digits make up a byte.
constexpr unsigned kAltGr = 0x100;

// What port 60h shows while `key` is down: its make code; 0 for none, and
// for Pause, which sends no release code.
std::uint8_t PortCode(pc::Key key);

class EventKeyboard {
 public:
  explicit EventKeyboard(pc::Keyboard& keyboard) : keyboard_(keyboard) {}

  // `key` went down (again, when it repeats); its make code is 0 for a key
  // the PC keyboard does not have. `modifiers`: the pc::KeyModifier flags
  // and kAltGr (pc::kAlt for an Alt key that is not AltGr). `character`:
  // what the key shows on the host's layout, if known (for Ctrl with a
  // letter: Ctrl-Z is the key that shows Z), 0 otherwise. True when
  // something was put in the BIOS buffer (a key word, or the zero word of a
  // Ctrl-Break).
  bool KeyDown(pc::Key key, unsigned modifiers, std::uint32_t character = 0);
  bool KeyUp(pc::Key key);
  // The text (UTF-8) the host's layout typed for the key that went down
  // last: each character with a code page 437 form that text types, the
  // first with that key's scan code and the others, or any from no key,
  // with 0. Nothing when the key's word came with the key (Ctrl or Alt
  // held, the keypad, keys that type no text) or Alt is making up a byte.
  bool KeyText(std::string_view utf8);
  // Text from no key (pasted): each character as the key that types it on
  // the US layout (ASCII) or from no key, a line break as Enter.
  bool Paste(std::string_view utf8);
  void CtrlBreak();
  // `key` was already down when the keyboard started: port 60h shows it.
  void Held(pc::Key key);

  // Key words (and Ctrl-Breaks) put into the BIOS buffer so far.
  unsigned long typed() const { return typed_; }

 private:
  void Type(std::uint16_t keyWord);

  pc::Keyboard& keyboard_;
  unsigned long typed_ = 0;
  // The scan code the key's text is typed with: that of the key that went
  // down last, until its text is typed.
  std::uint8_t textScanCode_ = 0;
  // The key's word came with the key: its text is not typed again.
  bool dropText_ = false;
  pc::AltKeypadCode altCode_;  // Alt held with digits on the keypad
};

}  // namespace host
