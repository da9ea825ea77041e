// The page's keyboard without a browser: KeyboardEvent's code, key and
// modifiers in, BIOS key words and port 60h out, for what the key table
// (key_words_test.cpp) cannot show: the key's text coming with the key,
// AltGr, Alt with the keypad, pasted text, the key that started the run.
// tests/web types the same keys in Chromium.
#include "host/web/web_keyboard.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "pc/keyboard.h"
#include "key_words_text.h"

namespace host::web {
namespace {

struct Event {
  enum Kind { kDown, kUp, kPaste } kind;
  const char* code;  // or the pasted text
  const char* key;
  unsigned modifiers;
};

Event Down(const char* code, const char* key, unsigned modifiers = 0) { return {Event::kDown, code, key, modifiers}; }
Event Up(const char* code) { return {Event::kUp, code, "", 0}; }
Event Paste(const char* text) { return {Event::kPaste, text, "", 0}; }

constexpr unsigned kShift = kWebShift;
constexpr unsigned kCtrl = kWebCtrl;
constexpr unsigned kAlt = kWebAlt;
constexpr unsigned kAltGr = kWebAltGraph;
constexpr unsigned kNum = kWebNumLock;

TEST(WebKeyboard, KeysGiveTheirKeyWordsAndPort60h) {
  const struct {
    const char* name;
    std::vector<Event> events;
    std::vector<std::uint16_t> keyWords;
    std::uint8_t dataPort;  // afterwards
  } kCases[] = {
      {"letter", {Down("KeyA", "a"), Up("KeyA")}, {0x1E61}, 0x9E},
      {"typematic repeat", {Down("KeyX", "x"), Down("KeyX", "x")}, {0x2D78, 0x2D78}, 0x2D},
      {"a layout's letter", {Down("KeyQ", "a")}, {0x1061}, 0x10},
      {"accented letter", {Down("KeyE", "\u00e9")}, {0x1282}, 0x12},
      {"AltGr types the layout's character", {Down("KeyQ", "@", kAltGr | kCtrl | kAlt)}, {0x1040}, 0x10},
      {"no code page 437 form", {Down("KeyE", "\u20ac", kAltGr)}, {}, 0x12},
      {"ctrl-z on a layout's key", {Down("KeyW", "z", kCtrl)}, {0x111A}, 0x11},
      {"ctrl-shift-a", {Down("KeyA", "A", kCtrl | kShift)}, {0x1E01}, 0x1E},
      {"alt-x types no text", {Down("KeyX", "x", kAlt)}, {0x2D00}, 0x2D},
      {"dead key", {Down("BracketLeft", "Dead")}, {}, 0x1A},
      {"a key the PC does not have types its text", {Down("IntlRo", "\\")}, {0x005C}, 0x9C},
      {"with Ctrl, it types nothing", {Down("IntlRo", "\\", kCtrl)}, {}, 0x9C},
      {"keypad up", {Down("Numpad8", "ArrowUp")}, {0x4800}, 0x48},
      {"keypad digit", {Down("Numpad8", "8", kNum)}, {0x4838}, 0x48},
      {"keypad decimal point as the layout's", {Down("NumpadDecimal", ",", kNum)}, {0x532C}, 0x53},
      {"keypad enter", {Down("NumpadEnter", "Enter")}, {0x1C0D}, 0x1C},
      {"F12", {Down("F12", "F12")}, {0x8600}, 0x58},
      {"print screen types nothing", {Down("PrintScreen", "PrintScreen", kCtrl)}, {}, 0x37},
      {"alt 65",
       {Down("AltLeft", "Alt", kAlt), Down("Numpad6", "ArrowRight", kAlt), Up("Numpad6"),
        Down("Numpad5", "Clear", kAlt), Up("Numpad5"), Up("AltLeft")},
       {0x0041},
       0xB8},
      {"AltGr 130 with num lock", {Down("Numpad1", "1", kAltGr | kNum), Down("Numpad3", "3", kAltGr | kNum),
        Down("Numpad0", "0", kAltGr | kNum), Up("AltRight")}, {0x0082}, 0xB8},
      {"a key between the digits cancels them", {Down("Numpad6", "6", kAlt), Down("KeyA", "a"), Up("AltLeft")},
       {0x1E61}, 0xB8},
      {"pause alone", {Down("Pause", "Pause"), Up("Pause")}, {}, 0x9C},
      {"pasted text", {Paste("a\u266a\u00e9\u20ac\r\n\u2190\u00bd")}, {0x1E61, 0x0082, 0x1C0D, 0x00AB}, 0x9C},
      {"pasted line feeds", {Paste("1\n\n2")}, {0x0231, 0x1C0D, 0x1C0D, 0x0332}, 0x83},
  };
  for (const auto& c : kCases) {
    pc::Keyboard keyboard;
    WebKeyboard keys(keyboard);
    for (const Event& event : c.events) {
      switch (event.kind) {
        case Event::kDown: keys.KeyDown(event.code, event.key, event.modifiers); break;
        case Event::kUp: keys.KeyUp(event.code); break;
        case Event::kPaste: keys.Text(event.code); break;
      }
    }
    std::vector<std::uint16_t> typed;
    while (!keyboard.BufferEmpty()) typed.push_back(keyboard.TakeKeyWord());
    EXPECT_EQ(KeyWordsText(typed), KeyWordsText(c.keyWords)) << c.name;
    EXPECT_EQ(keyboard.dataPort(), c.dataPort) << c.name;
    EXPECT_EQ(keys.typed(), c.keyWords.size()) << c.name;
  }
}

TEST(WebKeyboard, CtrlPauseAndTheButtonAreCtrlBreak) {
  pc::Keyboard keyboard;
  keyboard.ArmBreak();
  WebKeyboard keys(keyboard);
  EXPECT_TRUE(keys.KeyDown("Pause", "Cancel", kCtrl));
  EXPECT_TRUE(keyboard.breakPending());
  keyboard.ClearBreak();
  keys.CtrlBreak();
  EXPECT_TRUE(keyboard.breakPending());
  EXPECT_EQ(keys.typed(), 2u);
  EXPECT_EQ(keyboard.TakeKeyWord(), 0x0000);
  EXPECT_EQ(keyboard.dataPort(), 0x9C);  // Break moves no port 60h code here
}

// The key that started the run shows on port 60h until it is released.
TEST(WebKeyboard, TheKeyThatStartedTheRunIsHeld) {
  pc::Keyboard keyboard;
  WebKeyboard keys(keyboard);
  keys.Held("Enter");
  EXPECT_EQ(keyboard.dataPort(), 0x1C);
  EXPECT_FALSE(keys.KeyUp("Enter"));
  EXPECT_EQ(keyboard.dataPort(), 0x9C);
  keys.Held("");  // a click
  EXPECT_EQ(keyboard.dataPort(), 0x9C);
}

// KeyboardEvent.code by its set 1 code, names that are none included.
TEST(WebKeyboard, CodesNameThePcKeys) {
  const struct {
    const char* code;
    pc::Key key;
  } kCodes[] = {
      {"KeyA", {0x1E}},         {"KeyZ", {0x2C}},          {"Digit1", {0x02}},       {"Digit0", {0x0B}},
      {"F1", {0x3B}},           {"F10", {0x44}},           {"F11", {0x57}},          {"F12", {0x58}},
      {"Numpad7", {0x47}},      {"Home", {0x47, true}},    {"NumpadEnter", {0x1C, true}},
      {"AltRight", {0x38, true}}, {"IntlBackslash", {0x56}}, {"MetaLeft", {0x5B, true}},
      {"Keya", {}},             {"Key1", {}},              {"DigitA", {}},           {"F13", {}},
      {"F0", {}},               {"F1x", {}},               {"", {}},                 {"Unidentified", {}},
  };
  for (const auto& c : kCodes) {
    const pc::Key key = PcKeyOfCode(c.code);
    EXPECT_EQ(key.makeCode, c.key.makeCode) << c.code;
    EXPECT_EQ(key.extended, c.key.extended) << c.code;
  }
}

}  // namespace
}  // namespace host::web
