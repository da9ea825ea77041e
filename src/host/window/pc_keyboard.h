// The window's keyboard as a PC keyboard: SDL's key and text events turned
// into what a PC's keyboard controller and BIOS deliver (the key words of the
// BIOS buffer, the scan codes of port 60h, Ctrl-Break).
#pragma once

#include <SDL.h>

#include <cstdint>

#include "pc/key_words.h"

namespace pc {
class Keyboard;
}

namespace host::window {

// The PC keyboard's make code (scan code set 1, without the E0h prefix of the
// grey keys) of the key at SDL position `scancode`; 0 for a key a PC
// keyboard does not have.
std::uint8_t PcScanCode(SDL_Scancode scancode);

// The same for an X11 key code of an evdev keymap (Xorg, Xwayland, Xvfb),
// where the key code is the Linux input code + 8.
std::uint8_t PcScanCodeOfX11Key(unsigned keycode);

class PcKeyboard {
 public:
  explicit PcKeyboard(pc::Keyboard& keyboard) : keyboard_(keyboard) {}

  // Acts on one event: key words typed, port 60h, Ctrl-Break. Returns true
  // when something was put in the BIOS buffer (a key word or the zero word
  // of a Ctrl-Break). Other events are ignored.
  bool Handle(const SDL_Event& event);

 private:
  bool KeyDown(const SDL_Keysym& key);
  bool KeyUp(const SDL_Keysym& key);
  bool Text(const char* utf8);
  void Type(std::uint16_t keyWord);

  pc::Keyboard& keyboard_;
  // SDL reports a printable key twice, as a key and as its text. The key
  // word is typed on the text, with the scan code of the key before it.
  std::uint8_t textScanCode_ = 0;
  // The text that follows a key already typed as a key word (a keypad key
  // taken as a cursor key) is not typed again.
  bool dropText_ = false;
  pc::AltKeypadCode altCode_;  // Alt held with digits on the keypad
};

}  // namespace host::window
