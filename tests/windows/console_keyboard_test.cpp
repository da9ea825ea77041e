// The Windows console's keyboard without a console: KEY_EVENT_RECORD's
// fields in (as Windows and Wine give them), BIOS key words out. The
// console front end under Wine (wine_console.py) types through it too.
#include "host/windows/console_keyboard.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "pc/keyboard.h"
#include "key_words_text.h"

namespace host::windows {
namespace {

using namespace console_keys;

ConsoleKeyEvent Down(std::uint16_t vk, std::uint16_t scan, char16_t text, std::uint32_t held = 0) {
  return {true, vk, scan, text, held};
}
ConsoleKeyEvent Up(std::uint16_t vk, std::uint16_t scan, char16_t text = 0, std::uint32_t held = 0) {
  return {false, vk, scan, text, held};
}

TEST(ConsoleKeyboard, KeyEventsGiveTheirKeyWords) {
  constexpr std::uint16_t kAltKey = 0x12, kNumpad1 = 0x61, kNumpad3 = 0x63, kNumpad0 = 0x60;
  const struct {
    const char* name;
    std::vector<ConsoleKeyEvent> events;
    std::vector<std::uint16_t> keyWords;
  } kCases[] = {
      {"letter", {Down('A', 0x1E, u'a'), Up('A', 0x1E)}, {0x1E61}},
      {"shifted letter", {Down('A', 0x1E, u'A', kShift)}, {0x1E41}},
      {"accented letter of a layout", {Down('2', 0x03, u'\u00e9')}, {0x0382}},
      {"Enter", {Down(0x0D, 0x1C, u'\r')}, {0x1C0D}},
      {"keypad Enter", {Down(0x0D, 0x1C, u'\r', kEnhanced)}, {0x1C0D}},
      {"grey Down", {Down(0x28, 0x50, 0, kEnhanced)}, {0x5000}},
      {"keypad 2 with Num Lock", {Down(0x62, 0x50, u'2', kNumLock)}, {0x5032}},
      {"F1", {Down(0x70, 0x3B, 0)}, {0x3B00}},
      {"Left as Wine gives it (no ENHANCED_KEY)", {Down(0x25, 0x4B, 0), Up(0x25, 0x4B)}, {0x4B00}},
      {"Esc", {Down(0x1B, 0x01, 0x1B)}, {0x011B}},
      {"Ctrl-C: the letter from the key, not the control code", {Down('C', 0x2E, 0x03, kLeftCtrl)}, {0x2E03}},
      {"right Ctrl-Z", {Down('Z', 0x2C, 0x1A, kRightCtrl)}, {0x2C1A}},
      {"Alt-X", {Down('X', 0x2D, u'x', kLeftAlt)}, {0x2D00}},
      {"AltGr (left Ctrl with right Alt) types the layout's character",
       {Down('Q', 0x10, u'@', kLeftCtrl | kRightAlt)}, {0x1040}},
      {"Alt with keypad digits: the byte once, not the console's own character too",
       {Down(kAltKey, 0x38, 0, kLeftAlt), Down(kNumpad1, 0x4F, 0, kLeftAlt | kNumLock),
        Up(kNumpad1, 0x4F, 0, kLeftAlt | kNumLock), Down(kNumpad3, 0x51, 0, kLeftAlt | kNumLock),
        Up(kNumpad3, 0x51, 0, kLeftAlt | kNumLock), Down(kNumpad0, 0x52, 0, kLeftAlt | kNumLock),
        Up(kNumpad0, 0x52, 0, kLeftAlt | kNumLock), Up(kAltKey, 0x38, u'\u00e9', kNumLock)},
       {0x0082}},
      {"Ctrl+Pause: Ctrl-Break", {Down(0x03, 0x46, 0, kLeftCtrl | kEnhanced)}, {0x0000}},
      {"text beyond the BMP has no code page 437 form", {Down(0, 0, 0xD83D), Down(0, 0, 0xDE00)}, {}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    pc::Keyboard keyboard;
    ConsoleKeyboard console(keyboard);
    for (const ConsoleKeyEvent& event : c.events) console.Handle(event);
    std::vector<std::uint16_t> words;
    while (!keyboard.BufferEmpty()) words.push_back(keyboard.TakeKeyWord());
    EXPECT_EQ(KeyWordsText(words), KeyWordsText(c.keyWords));
  }
}

}  // namespace
}  // namespace host::windows
