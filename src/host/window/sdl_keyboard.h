// The window's keyboard: SDL's key and text events as the PC keyboard's
// (host/event_keyboard.h), each SDL key position named by its set 1 code.
#pragma once

#include <SDL.h>

#include <cstdint>

#include "host/event_keyboard.h"
#include "pc/key_words.h"

namespace host::window {

// The PC keyboard's key at SDL position `scancode`; make code 0 for a key a
// PC keyboard does not have.
pc::Key PcKeyOf(SDL_Scancode scancode);

// The make code of an X11 key code of an evdev keymap (Xorg, Xwayland,
// Xvfb), where the key code is the Linux input code + 8; 0 for a key a PC
// keyboard does not have.
std::uint8_t PcScanCodeOfX11Key(unsigned keycode);

class SdlKeyboard {
 public:
  explicit SdlKeyboard(pc::Keyboard& keyboard) : keys_(keyboard) {}

  // Acts on one event: key words typed, port 60h, Ctrl-Break. Returns true
  // when something was put in the BIOS buffer (a key word or the zero word
  // of a Ctrl-Break). Other events are ignored.
  bool Handle(const SDL_Event& event);

 private:
  EventKeyboard keys_;  // SDL sends a key's text after the key
};

}  // namespace host::window
