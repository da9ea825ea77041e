// The page's keyboard as a PC keyboard: the browser's KeyboardEvent (its
// code, key and modifiers) turned into what a PC's keyboard controller and
// BIOS deliver, through the PC's keyboard translation (pc/key_words.h), as
// the window's keyboard does for SDL's events.
#pragma once

#include <cstdint>
#include <string>

#include "pc/key_words.h"

namespace pc {
class Keyboard;
}

namespace host::web {

// KeyboardEvent's modifier state, as the page passes it.
enum WebModifier : unsigned {
  kWebShift = 0x01,
  kWebCtrl = 0x02,
  kWebAlt = 0x04,
  kWebAltGraph = 0x08,  // AltGr: what it types comes as the key's text
  kWebNumLock = 0x10,
};

// The PC keyboard's make code of the key at KeyboardEvent.code `code`
// (scan code set 1, without the E0h prefix of the grey keys); 0 for a key a
// PC keyboard does not have.
std::uint8_t PcScanCodeOfCode(const std::string& code);

class WebKeyboard {
 public:
  explicit WebKeyboard(pc::Keyboard& keyboard) : keyboard_(keyboard) {}

  // A key went down (again, when it repeats): `key` is KeyboardEvent.key.
  // Returns true when something was put in the BIOS buffer.
  bool KeyDown(const std::string& code, const std::string& key, unsigned modifiers);
  bool KeyUp(const std::string& code);
  // Text that came from no key (pasted), UTF-8: each character with a code
  // page 437 form is typed, the others are dropped.
  bool Text(const std::string& utf8);
  // The page's Ctrl-Break button.
  void CtrlBreak();
  // Key words (and Ctrl-Breaks) put into the BIOS buffer so far.
  unsigned long typed() const { return typed_; }
  // The key that started the program is still down: port 60h shows it.
  void Held(const std::string& code);

 private:
  void Type(std::uint16_t keyWord);

  pc::Keyboard& keyboard_;
  unsigned long typed_ = 0;
  pc::AltKeypadCode altCode_;  // Alt held with digits on the keypad
};

}  // namespace host::web
