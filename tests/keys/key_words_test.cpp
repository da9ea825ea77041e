// The same key gives the same key word whichever way it comes in: a
// terminal's bytes, the window's SDL events, the browser's key events, a key
// script.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/key_script.h"
#include "host/terminal/key_decoder.h"
#include "host/web/web_keyboard.h"
#include "host/window/sdl_keyboard.h"
#include "pc/keyboard.h"
#include "key_words_text.h"

namespace host {
namespace {

struct KeyCase {
  const char* script;       // as a key script names it
  const char* terminal;     // what an xterm sends for it
  SDL_Scancode scancode;    // the window's key, with
  SDL_Keycode sym;          //   the layout's symbol,
  Uint16 mod;               //   what is held
  const char* text;         //   and the text SDL sends after it, if any
  const char* code;         // the browser's KeyboardEvent.code,
  const char* key;          //   its key
  unsigned web;             //   and its modifiers, as the page passes them
  std::uint16_t keyWord;    // what the PC's keyboard gives
};

constexpr Uint16 kShift = KMOD_LSHIFT;
constexpr Uint16 kCtrl = KMOD_LCTRL;
constexpr Uint16 kAlt = KMOD_LALT;
using web::kWebAlt;
using web::kWebCtrl;
using web::kWebShift;

const KeyCase kKeys[] = {
    {"a", "a", SDL_SCANCODE_A, SDLK_a, 0, "a", "KeyA", "a", 0, 0x1E61},
    {"A", "A", SDL_SCANCODE_A, SDLK_a, kShift, "A", "KeyA", "A", kWebShift, 0x1E41},
    {"<ctrl-a>", "\x01", SDL_SCANCODE_A, SDLK_a, kCtrl, nullptr, "KeyA", "a", kWebCtrl, 0x1E01},
    {"<alt-x>", "\x1bx", SDL_SCANCODE_X, SDLK_x, kAlt, "x", "KeyX", "x", kWebAlt, 0x2D00},
    {"<alt-1>", "\x1b" "1", SDL_SCANCODE_1, SDLK_1, kAlt, "1", "Digit1", "1", kWebAlt, 0x7800},
    {"<ctrl-6>", "\x1e", SDL_SCANCODE_6, SDLK_6, kCtrl, nullptr, "Digit6", "6", kWebCtrl, 0x071E},
    {"<enter>", "\r", SDL_SCANCODE_RETURN, SDLK_RETURN, 0, nullptr, "Enter", "Enter", 0, 0x1C0D},
    {"<ctrl-enter>", "\n", SDL_SCANCODE_RETURN, SDLK_RETURN, kCtrl, nullptr, "Enter", "Enter", kWebCtrl, 0x1C0A},
    {"<bs>", "\x7f", SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, 0, nullptr, "Backspace", "Backspace", 0, 0x0E08},
    {"<alt-bs>", "\x1b\x7f", SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, kAlt, nullptr, "Backspace", "Backspace", kWebAlt, 0x0E00},
    {"<shift-tab>", "\x1b[Z", SDL_SCANCODE_TAB, SDLK_TAB, kShift, nullptr, "Tab", "Tab", kWebShift, 0x0F00},
    {"<up>", "\x1b[A", SDL_SCANCODE_UP, SDLK_UP, 0, nullptr, "ArrowUp", "ArrowUp", 0, 0x4800},
    {"<shift-up>", "\x1b[1;2A", SDL_SCANCODE_UP, SDLK_UP, kShift, nullptr, "ArrowUp", "ArrowUp", kWebShift, 0x4800},
    {"<ctrl-up>", "\x1b[1;5A", SDL_SCANCODE_UP, SDLK_UP, kCtrl, nullptr, "ArrowUp", "ArrowUp", kWebCtrl, 0x8D00},
    {"<alt-up>", "\x1b[1;3A", SDL_SCANCODE_UP, SDLK_UP, kAlt, nullptr, "ArrowUp", "ArrowUp", kWebAlt, 0x9800},
    {"<ctrl-left>", "\x1b[1;5D", SDL_SCANCODE_LEFT, SDLK_LEFT, kCtrl, nullptr, "ArrowLeft", "ArrowLeft", kWebCtrl, 0x7300},
    {"<ctrl-home>", "\x1b[1;5H", SDL_SCANCODE_HOME, SDLK_HOME, kCtrl, nullptr, "Home", "Home", kWebCtrl, 0x7700},
    {"<ctrl-pgdn>", "\x1b[6;5~", SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN, kCtrl, nullptr, "PageDown", "PageDown", kWebCtrl, 0x7600},
    {"<shift-del>", "\x1b[3;2~", SDL_SCANCODE_DELETE, SDLK_DELETE, kShift, nullptr, "Delete", "Delete", kWebShift, 0x5300},
    {"<alt-ins>", "\x1b[2;3~", SDL_SCANCODE_INSERT, SDLK_INSERT, kAlt, nullptr, "Insert", "Insert", kWebAlt, 0xA200},
    {"<f1>", "\x1bOP", SDL_SCANCODE_F1, SDLK_F1, 0, nullptr, "F1", "F1", 0, 0x3B00},
    {"<shift-f1>", "\x1b[1;2P", SDL_SCANCODE_F1, SDLK_F1, kShift, nullptr, "F1", "F1", kWebShift, 0x5400},
    {"<alt-f4>", "\x1b[1;3S", SDL_SCANCODE_F4, SDLK_F4, kAlt, nullptr, "F4", "F4", kWebAlt, 0x6B00},
    {"<shift-f10>", "\x1b[21;2~", SDL_SCANCODE_F10, SDLK_F10, kShift, nullptr, "F10", "F10", kWebShift, 0x5D00},
    {"<f11>", "\x1b[23~", SDL_SCANCODE_F11, SDLK_F11, 0, nullptr, "F11", "F11", 0, 0x8500},
    {"<ctrl-alt-f12>", "\x1b[24;7~", SDL_SCANCODE_F12, SDLK_F12, kCtrl | kAlt, nullptr, "F12", "F12", kWebCtrl | kWebAlt, 0x8C00},
};

std::vector<std::uint16_t> Taken(pc::Keyboard& keyboard) {
  std::vector<std::uint16_t> words;
  while (!keyboard.BufferEmpty()) words.push_back(keyboard.TakeKeyWord());
  return words;
}

std::vector<std::uint16_t> FromTerminal(const KeyCase& key) {
  terminal::KeyDecoder decoder;
  std::vector<std::uint16_t> words;
  const terminal::KeyDecoder::Clock::time_point typed{};
  decoder.Feed(key.terminal, typed, words);
  decoder.Expire(typed + terminal::KeyDecoder::kSequenceWait, words);
  return words;
}

// The window's keyboard given the key (none: SDL_SCANCODE_UNKNOWN) and then
// its text, if any, as SDL sends them.
std::vector<std::uint16_t> FromWindow(const KeyCase& key) {
  pc::Keyboard keyboard;
  window::SdlKeyboard keys(keyboard);
  if (key.scancode != SDL_SCANCODE_UNKNOWN) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.state = SDL_PRESSED;
    event.key.keysym.scancode = key.scancode;
    event.key.keysym.sym = key.sym;
    event.key.keysym.mod = key.mod;
    keys.Handle(event);
  }
  if (key.text != nullptr) {
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    std::strncpy(text.text.text, key.text, sizeof text.text.text - 1);
    keys.Handle(text);
  }
  return Taken(keyboard);
}

// The page's keyboard given the key (none: no code), with its text, or else
// the text as pasted.
std::vector<std::uint16_t> FromPage(const KeyCase& key) {
  pc::Keyboard keyboard;
  web::WebKeyboard keys(keyboard);
  if (key.code != nullptr) {
    keys.KeyDown(key.code, key.key, key.web);
  } else {
    keys.Text(key.text);
  }
  return Taken(keyboard);
}

std::vector<std::uint16_t> FromScript(const KeyCase& key) {
  std::vector<std::uint16_t> words;
  for (const ScriptKey& scripted : ParseKeyScript(key.script).keys) words.push_back(scripted.keyWord);
  return words;
}

TEST(KeyWords, EveryWayInGivesThePcKeyboardsWord) {
  for (const KeyCase& key : kKeys) {
    const std::string expected = KeyWordsText({key.keyWord});
    EXPECT_EQ(KeyWordsText(FromTerminal(key)), expected) << key.script << " from the terminal";
    EXPECT_EQ(KeyWordsText(FromWindow(key)), expected) << key.script << " from the window";
    EXPECT_EQ(KeyWordsText(FromPage(key)), expected) << key.script << " from the page";
    EXPECT_EQ(KeyWordsText(FromScript(key)), expected) << key.script << " from a key script";
  }
}

// Text types code page 437's characters 20h-FFh. The pictures the display
// shows for control codes are never typed as those codes: a pasted ← would
// otherwise be Esc, and ♪ Enter.
TEST(KeyWords, TextNeverTypesAControlCode) {
  const struct {
    const char* text;
    std::uint16_t keyWord;  // 0: none
  } kTexts[] = {
      {"\u00e9", 0x0082},  // é
      {"\u2302", 0x007F},  // ⌂, the picture of 7Fh, is text
      {"\u2591", 0x00B0},  // ░
      {"\u266a", 0},       // ♪ 0Dh
      {"\u2190", 0},       // ← 1Bh
      {"\u263a", 0},       // ☺ 01h
      {"\u25bc", 0},       // ▼ 1Fh
  };
  for (const auto& c : kTexts) {
    const std::string expected = c.keyWord ? KeyWordsText({c.keyWord}) : KeyWordsText({});
    const KeyCase key{c.text, c.text, SDL_SCANCODE_UNKNOWN, SDLK_UNKNOWN, 0, c.text, nullptr, nullptr, 0, c.keyWord};
    EXPECT_EQ(KeyWordsText(FromTerminal(key)), expected) << c.text << " from the terminal";
    EXPECT_EQ(KeyWordsText(FromWindow(key)), expected) << c.text << " from the window";
    EXPECT_EQ(KeyWordsText(FromPage(key)), expected) << c.text << " pasted into the page";
    if (c.keyWord) {
      EXPECT_EQ(KeyWordsText(FromScript(key)), expected) << c.text << " from a key script";
    } else {
      EXPECT_THROW(ParseKeyScript(c.text), KeyScriptError) << c.text << " in a key script";
    }
  }
}

}  // namespace
}  // namespace host
