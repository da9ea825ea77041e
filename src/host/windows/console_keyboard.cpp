#include "host/windows/console_keyboard.h"

#include <string>

#include "pc/cp437.h"

namespace host::windows {
namespace {

// What is held. AltGr comes to the console as left Ctrl with right Alt.
unsigned Modifiers(std::uint32_t held) {
  using namespace console_keys;
  const bool altGr = (held & kRightAlt) && (held & kLeftCtrl);
  const bool ctrl = altGr ? (held & kRightCtrl) != 0 : (held & (kLeftCtrl | kRightCtrl)) != 0;
  return ((held & kShift) ? pc::kShift : 0u) | (ctrl ? pc::kCtrl : 0u) | ((held & kLeftAlt) ? pc::kAlt : 0u) |
         (altGr ? kAltGr : (held & kRightAlt) ? pc::kAlt : 0u) | ((held & kNumLock) ? pc::kNumLock : 0u);
}

// The character the key shows on the layout: Windows names a letter's and
// a digit's key by it (VK_A is the key that shows A), whatever Ctrl makes
// of the text (uChar holds the control code while Ctrl is down).
std::uint32_t Shows(const ConsoleKeyEvent& event) {
  const std::uint16_t vk = event.virtualKey;
  if (vk >= 'A' && vk <= 'Z') return vk - 'A' + 'a';
  if (vk >= '0' && vk <= '9') return vk;
  return event.text >= 0x20 && event.text < 0x80 ? event.text : 0;
}

}  // namespace

pc::Key PcKeyOf(const ConsoleKeyEvent& event) {
  return {static_cast<std::uint8_t>(event.scanCode < 0x80 ? event.scanCode : 0),
          (event.controlKeys & console_keys::kEnhanced) != 0};
}

bool ConsoleKeyboard::Handle(const ConsoleKeyEvent& event) {
  // The console's own Alt+keypad character comes with Alt's release: the
  // keyboard makes up that byte itself from the digits.
  if (!event.down) return keys_.KeyUp(PcKeyOf(event));
  bool typed = keys_.KeyDown(PcKeyOf(event), Modifiers(event.controlKeys), Shows(event));
  const char16_t unit = event.text;
  if (unit == 0) return typed;
  if (unit >= 0xD800 && unit < 0xDC00) {
    highSurrogate_ = unit;
    return typed;
  }
  std::uint32_t codePoint = unit;
  if (unit >= 0xDC00 && unit < 0xE000) {
    if (highSurrogate_ == 0) return typed;
    codePoint = 0x10000 + ((highSurrogate_ - 0xD800) << 10) + (unit - 0xDC00);
  }
  highSurrogate_ = 0;
  std::string utf8;
  pc::AppendUtf8(codePoint, utf8);
  return keys_.KeyText(utf8) || typed;
}

}  // namespace host::windows
