// The Windows console's keyboard: its key events (ReadConsoleInputW's
// KEY_EVENT_RECORD) as the PC keyboard's (host/event_keyboard.h). A console
// key event already names the key by its set 1 code (wVirtualScanCode, and
// ENHANCED_KEY for the E0h keys) and brings its text with it (uChar).
// Written over the record's fields alone, so that the key tests check it
// natively too.
#pragma once

#include <cstdint>

#include "host/event_keyboard.h"

namespace host::windows {

// KEY_EVENT_RECORD's fields, and dwControlKeyState's bits as wincon.h
// defines them.
struct ConsoleKeyEvent {
  bool down = true;
  std::uint16_t virtualKey = 0;   // wVirtualKeyCode
  std::uint16_t scanCode = 0;     // wVirtualScanCode
  char16_t text = 0;              // uChar.UnicodeChar
  std::uint32_t controlKeys = 0;  // dwControlKeyState
};
namespace console_keys {
constexpr std::uint32_t kRightAlt = 0x0001;
constexpr std::uint32_t kLeftAlt = 0x0002;
constexpr std::uint32_t kRightCtrl = 0x0004;
constexpr std::uint32_t kLeftCtrl = 0x0008;
constexpr std::uint32_t kShift = 0x0010;
constexpr std::uint32_t kNumLock = 0x0020;
constexpr std::uint32_t kEnhanced = 0x0100;
}  // namespace console_keys

// The PC key of a console key event.
pc::Key PcKeyOf(const ConsoleKeyEvent& event);

class ConsoleKeyboard {
 public:
  explicit ConsoleKeyboard(pc::Keyboard& keyboard) : keys_(keyboard) {}

  // Acts on one key event: key words typed, port 60h. True when something
  // was put in the BIOS buffer.
  bool Handle(const ConsoleKeyEvent& event);
  void CtrlBreak() { keys_.CtrlBreak(); }

 private:
  EventKeyboard keys_;
  char16_t highSurrogate_ = 0;
};

}  // namespace host::windows
