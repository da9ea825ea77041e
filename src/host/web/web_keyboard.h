// The page's keyboard: the browser's KeyboardEvent (its code, key and
// modifiers) as the PC keyboard's (host/event_keyboard.h), each
// KeyboardEvent.code named by its set 1 code. No browser here: the page's
// glue (web_front_end.cpp) hands the events over.
#pragma once

#include <cstdint>
#include <string>

#include "host/event_keyboard.h"
#include "pc/key_words.h"

namespace host::web {

// KeyboardEvent's modifier state, as the page passes it.
enum WebModifier : unsigned {
  kWebShift = 0x01,
  kWebCtrl = 0x02,
  kWebAlt = 0x04,
  kWebAltGraph = 0x08,  // AltGr: what it types comes as the key's text
  kWebNumLock = 0x10,
};

// The PC keyboard's key at KeyboardEvent.code `code`; make code 0 for a key
// a PC keyboard does not have.
pc::Key PcKeyOfCode(const std::string& code);

class WebKeyboard {
 public:
  explicit WebKeyboard(pc::Keyboard& keyboard) : keys_(keyboard) {}

  // A key went down (again, when it repeats): `key` is KeyboardEvent.key,
  // the character it types or a name ("Shift", "Dead"). Returns true when
  // something was put in the BIOS buffer.
  bool KeyDown(const std::string& code, const std::string& key, unsigned modifiers);
  bool KeyUp(const std::string& code);
  // Text that came from no key (pasted), UTF-8: each character with a code
  // page 437 form is typed, the others are dropped.
  bool Text(const std::string& utf8) { return keys_.Paste(utf8); }
  // The page's Ctrl-Break button.
  void CtrlBreak() { keys_.CtrlBreak(); }
  // Key words (and Ctrl-Breaks) put into the BIOS buffer so far.
  unsigned long typed() const { return keys_.typed(); }
  // The key that started the program is still down: port 60h shows it.
  void Held(const std::string& code) { keys_.Held(PcKeyOfCode(code)); }

 private:
  EventKeyboard keys_;  // the browser sends a key's text with the key
};

}  // namespace host::web
