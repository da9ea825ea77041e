// The window's keys as a PC keyboard delivers them: SDL events in, BIOS key
// words, port 60h and Ctrl-Break out.
#include "host/window/sdl_keyboard.h"
#include "host/window/window_front_end.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "pc/keyboard.h"
#include "key_words_text.h"

namespace host::window {
namespace {

SDL_Event Key(Uint32 type, SDL_Scancode scancode, SDL_Keycode sym, Uint16 mod) {
  SDL_Event event{};
  event.type = type;
  event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
  event.key.keysym.scancode = scancode;
  event.key.keysym.sym = sym;
  event.key.keysym.mod = mod;
  return event;
}

SDL_Event Down(SDL_Scancode scancode, SDL_Keycode sym = SDLK_UNKNOWN, Uint16 mod = KMOD_NONE) {
  return Key(SDL_KEYDOWN, scancode, sym, mod);
}

SDL_Event Up(SDL_Scancode scancode, SDL_Keycode sym = SDLK_UNKNOWN, Uint16 mod = KMOD_NONE) {
  return Key(SDL_KEYUP, scancode, sym, mod);
}

SDL_Event Text(const char* utf8) {
  SDL_Event event{};
  event.type = SDL_TEXTINPUT;
  std::strncpy(event.text.text, utf8, sizeof event.text.text - 1);
  return event;
}

struct Case {
  const char* name;
  std::vector<SDL_Event> events;  // in the order SDL sends them
  std::vector<std::uint16_t> keyWords;
  std::uint8_t dataPort;  // port 60h afterwards
};

constexpr Uint16 kAlt = KMOD_LALT;
constexpr Uint16 kCtrl = KMOD_LCTRL;
constexpr Uint16 kShift = KMOD_LSHIFT;
constexpr Uint16 kNum = KMOD_NUM;

// Each key as it comes from SDL: printable keys as a key and then their text.
const Case kCases[] = {
    {"letter", {Down(SDL_SCANCODE_A, SDLK_a), Text("a"), Up(SDL_SCANCODE_A, SDLK_a)}, {0x1E61}, 0x9E},
    {"capital", {Down(SDL_SCANCODE_A, SDLK_a, kShift), Text("A")}, {0x1E41}, 0x1E},
    {"digit row", {Down(SDL_SCANCODE_0, SDLK_0), Text("0")}, {0x0B30}, 0x0B},
    {"space", {Down(SDL_SCANCODE_SPACE, SDLK_SPACE), Text(" ")}, {0x3920}, 0x39},
    {"typematic repeat", {Down(SDL_SCANCODE_X, SDLK_x), Text("x"), Down(SDL_SCANCODE_X, SDLK_x), Text("x")},
     {0x2D78, 0x2D78}, 0x2D},
    {"accented letter", {Down(SDL_SCANCODE_E, SDLK_e), Text("\xC3\xA9")}, {0x1282}, 0x12},
    {"pound sign", {Down(SDL_SCANCODE_3, SDLK_3, kShift), Text("\xC2\xA3")}, {0x049C}, 0x04},
    {"no code page 437 form", {Down(SDL_SCANCODE_E, SDLK_e, KMOD_RALT), Text("\xE2\x82\xAC")}, {}, 0x12},
    {"text from no key", {Text("ab")}, {0x0061, 0x0062}, 0x9C},
    {"enter", {Down(SDL_SCANCODE_RETURN, SDLK_RETURN), Up(SDL_SCANCODE_RETURN, SDLK_RETURN)}, {0x1C0D}, 0x9C},
    {"keypad enter", {Down(SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER)}, {0x1C0D}, 0x1C},
    {"esc", {Down(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE)}, {0x011B}, 0x01},
    {"backspace", {Down(SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE)}, {0x0E08}, 0x0E},
    {"tab", {Down(SDL_SCANCODE_TAB, SDLK_TAB)}, {0x0F09}, 0x0F},
    {"shift-tab", {Down(SDL_SCANCODE_LSHIFT, SDLK_LSHIFT), Down(SDL_SCANCODE_TAB, SDLK_TAB, kShift)}, {0x0F00}, 0x0F},
    {"ctrl-h", {Down(SDL_SCANCODE_LCTRL, SDLK_LCTRL), Down(SDL_SCANCODE_H, SDLK_h, kCtrl)}, {0x2308}, 0x23},
    {"ctrl-m", {Down(SDL_SCANCODE_M, SDLK_m, kCtrl)}, {0x320D}, 0x32},
    {"ctrl-a", {Down(SDL_SCANCODE_A, SDLK_a, kCtrl)}, {0x1E01}, 0x1E},
    {"ctrl-z on a layout's key", {Down(SDL_SCANCODE_W, SDLK_z, kCtrl)}, {0x111A}, 0x11},
    {"ctrl-[", {Down(SDL_SCANCODE_LEFTBRACKET, SDLK_LEFTBRACKET, kCtrl)}, {0x1A1B}, 0x1A},
    {"up", {Down(SDL_SCANCODE_UP, SDLK_UP), Up(SDL_SCANCODE_UP, SDLK_UP)}, {0x4800}, 0xC8},
    {"down", {Down(SDL_SCANCODE_DOWN, SDLK_DOWN)}, {0x5000}, 0x50},
    {"left", {Down(SDL_SCANCODE_LEFT, SDLK_LEFT)}, {0x4B00}, 0x4B},
    {"right", {Down(SDL_SCANCODE_RIGHT, SDLK_RIGHT)}, {0x4D00}, 0x4D},
    {"home", {Down(SDL_SCANCODE_HOME, SDLK_HOME)}, {0x4700}, 0x47},
    {"end", {Down(SDL_SCANCODE_END, SDLK_END)}, {0x4F00}, 0x4F},
    {"page up", {Down(SDL_SCANCODE_PAGEUP, SDLK_PAGEUP)}, {0x4900}, 0x49},
    {"page down", {Down(SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN)}, {0x5100}, 0x51},
    {"insert", {Down(SDL_SCANCODE_INSERT, SDLK_INSERT)}, {0x5200}, 0x52},
    {"delete", {Down(SDL_SCANCODE_DELETE, SDLK_DELETE)}, {0x5300}, 0x53},
    {"F1", {Down(SDL_SCANCODE_F1, SDLK_F1)}, {0x3B00}, 0x3B},
    {"F5", {Down(SDL_SCANCODE_F5, SDLK_F5)}, {0x3F00}, 0x3F},
    {"F10", {Down(SDL_SCANCODE_F10, SDLK_F10)}, {0x4400}, 0x44},
    {"shifted cursor key", {Down(SDL_SCANCODE_UP, SDLK_UP, kShift)}, {0x4800}, 0x48},
    // The keypad: cursor keys without Num Lock, digits with it, Shift turns it round.
    {"keypad up", {Down(SDL_SCANCODE_KP_8, SDLK_KP_8)}, {0x4800}, 0x48},
    {"keypad up, its stray text", {Down(SDL_SCANCODE_KP_8, SDLK_KP_8), Text("8")}, {0x4800}, 0x48},
    {"keypad home", {Down(SDL_SCANCODE_KP_7, SDLK_KP_7)}, {0x4700}, 0x47},
    {"keypad page down", {Down(SDL_SCANCODE_KP_3, SDLK_KP_3)}, {0x5100}, 0x51},
    {"keypad insert", {Down(SDL_SCANCODE_KP_0, SDLK_KP_0)}, {0x5200}, 0x52},
    {"keypad delete", {Down(SDL_SCANCODE_KP_PERIOD, SDLK_KP_PERIOD)}, {0x5300}, 0x53},
    {"keypad 5 without num lock", {Down(SDL_SCANCODE_KP_5, SDLK_KP_5)}, {0x4C00}, 0x4C},
    {"keypad digit", {Down(SDL_SCANCODE_KP_8, SDLK_KP_8, kNum), Text("8")}, {0x4838}, 0x48},
    {"shift turns num lock round", {Down(SDL_SCANCODE_KP_8, SDLK_KP_8, kNum | kShift)}, {0x4800}, 0x48},
    {"shift gives keypad digits", {Down(SDL_SCANCODE_KP_8, SDLK_KP_8, kShift), Text("8")}, {0x4838}, 0x48},
    {"shift gives keypad digits without text", {Down(SDL_SCANCODE_KP_0, SDLK_KP_0, kShift)}, {0x5230}, 0x52},
    {"keypad decimal point as text", {Down(SDL_SCANCODE_KP_PERIOD, SDLK_KP_PERIOD, kNum), Text(",")}, {0x532C}, 0x53},
    // Alt with keypad digits types the byte when Alt goes up.
    {"alt 65",
     {Down(SDL_SCANCODE_LALT, SDLK_LALT), Down(SDL_SCANCODE_KP_6, SDLK_KP_6, kAlt), Up(SDL_SCANCODE_KP_6),
      Down(SDL_SCANCODE_KP_5, SDLK_KP_5, kAlt), Up(SDL_SCANCODE_KP_5), Up(SDL_SCANCODE_LALT, SDLK_LALT)},
     {0x0041},
     0xB8},
    {"alt 130 with num lock, text dropped",
     {Down(SDL_SCANCODE_LALT, SDLK_LALT, kNum), Down(SDL_SCANCODE_KP_1, SDLK_KP_1, kAlt | kNum), Text("1"),
      Down(SDL_SCANCODE_KP_3, SDLK_KP_3, kAlt | kNum), Text("3"), Down(SDL_SCANCODE_KP_0, SDLK_KP_0, kAlt | kNum),
      Text("0"), Up(SDL_SCANCODE_LALT, SDLK_LALT, kNum)},
     {0x0082},
     0xB8},
    {"alt 321 wraps at 256",
     {Down(SDL_SCANCODE_KP_3, SDLK_KP_3, kAlt), Down(SDL_SCANCODE_KP_2, SDLK_KP_2, kAlt),
      Down(SDL_SCANCODE_KP_1, SDLK_KP_1, kAlt), Up(SDL_SCANCODE_RALT, SDLK_RALT)},
     {0x0041},
     0xB8},
    {"alt 256 types nothing",
     {Down(SDL_SCANCODE_KP_2, SDLK_KP_2, kAlt), Down(SDL_SCANCODE_KP_5, SDLK_KP_5, kAlt),
      Down(SDL_SCANCODE_KP_6, SDLK_KP_6, kAlt), Up(SDL_SCANCODE_LALT, SDLK_LALT)},
     {},
     0xB8},
    {"right alt 65, as AltGr",
     {Down(SDL_SCANCODE_RALT, SDLK_RALT), Down(SDL_SCANCODE_KP_6, SDLK_KP_6, KMOD_RALT), Text("6"),
      Down(SDL_SCANCODE_KP_5, SDLK_KP_5, KMOD_RALT), Up(SDL_SCANCODE_RALT, SDLK_RALT)},
     {0x0041},
     0xB8},
    {"alt alone", {Down(SDL_SCANCODE_LALT, SDLK_LALT), Up(SDL_SCANCODE_LALT, SDLK_LALT)}, {}, 0xB8},
    {"altgr types the layout's character", {Down(SDL_SCANCODE_Q, SDLK_q, KMOD_RALT), Text("@")}, {0x1040}, 0x10},
    // Keys that only move port 60h.
    {"shift", {Down(SDL_SCANCODE_LSHIFT, SDLK_LSHIFT)}, {}, 0x2A},
    {"caps lock released", {Down(SDL_SCANCODE_CAPSLOCK), Up(SDL_SCANCODE_CAPSLOCK)}, {}, 0xBA},
    {"pause", {Down(SDL_SCANCODE_PAUSE, SDLK_PAUSE)}, {}, 0x9C},
    {"ctrl with print screen", {Down(SDL_SCANCODE_PRINTSCREEN, SDLK_PRINTSCREEN, kCtrl)}, {}, 0x37},
};

TEST(SdlKeyboard, KeysGiveTheirKeyWordsAndPort60h) {
  for (const Case& c : kCases) {
    pc::Keyboard keyboard;
    SdlKeyboard keys(keyboard);
    for (const SDL_Event& event : c.events) keys.Handle(event);
    std::vector<std::uint16_t> typed;
    while (!keyboard.BufferEmpty()) typed.push_back(keyboard.TakeKeyWord());
    EXPECT_EQ(KeyWordsText(typed), KeyWordsText(c.keyWords)) << c.name;
    EXPECT_EQ(keyboard.dataPort(), c.dataPort) << c.name;
  }
}

TEST(SdlKeyboard, HandleTellsWhetherAKeyWasTyped) {
  pc::Keyboard keyboard;
  SdlKeyboard keys(keyboard);
  EXPECT_FALSE(keys.Handle(Down(SDL_SCANCODE_A, SDLK_a)));  // the key word comes with the text
  EXPECT_TRUE(keys.Handle(Text("a")));
  EXPECT_FALSE(keys.Handle(Up(SDL_SCANCODE_A, SDLK_a)));
  EXPECT_TRUE(keys.Handle(Down(SDL_SCANCODE_RETURN, SDLK_RETURN)));
  EXPECT_FALSE(keys.Handle(Down(SDL_SCANCODE_LSHIFT, SDLK_LSHIFT)));
}

TEST(SdlKeyboard, CtrlPauseIsCtrlBreak) {
  for (SDL_Scancode scancode : {SDL_SCANCODE_PAUSE, SDL_SCANCODE_CANCEL}) {
    pc::Keyboard keyboard;
    keyboard.ArmBreak();
    SdlKeyboard keys(keyboard);
    keys.Handle(Down(SDL_SCANCODE_LCTRL, SDLK_LCTRL));
    EXPECT_TRUE(keys.Handle(Down(scancode, SDLK_PAUSE, kCtrl)));
    EXPECT_TRUE(keyboard.breakPending());
    ASSERT_FALSE(keyboard.BufferEmpty());
    EXPECT_EQ(keyboard.TakeKeyWord(), 0x0000);
  }
}

TEST(SdlKeyboard, NothingTypedIsLost) {
  pc::Keyboard keyboard;
  SdlKeyboard keys(keyboard);
  for (int i = 0; i < 200; ++i) {
    keys.Handle(Down(SDL_SCANCODE_Q, SDLK_q));
    keys.Handle(Text("q"));
  }
  int typed = 0;
  for (; !keyboard.BufferEmpty(); ++typed) EXPECT_EQ(keyboard.TakeKeyWord(), 0x1071);
  EXPECT_EQ(typed, 200);
}

// X servers with an evdev keymap number keys by Linux input code + 8.
TEST(SdlKeyboard, X11KeyCodes) {
  const struct {
    unsigned keycode;
    std::uint8_t scanCode;
  } kKeys[] = {
      {9, 0x01},   {36, 0x1C},  {38, 0x1E},  {50, 0x2A}, {65, 0x39}, {67, 0x3B},  {80, 0x48},  {94, 0x56},
      {96, 0x58},  {104, 0x1C}, {105, 0x1D}, {111, 0x48}, {113, 0x4B}, {119, 0x53}, {92, 0x00}, {7, 0x00},
      {127, 0x00}, {200, 0x00},
  };
  for (const auto& key : kKeys) EXPECT_EQ(PcScanCodeOfX11Key(key.keycode), key.scanCode) << key.keycode;
}

// The keys the window keeps for itself (fullscreen): Alt+Enter on either
// Enter key and F11 alone; Alt with anything else, Ctrl or Shift added, and
// Enter alone stay the program's.
TEST(WindowKeys, OnlyAltEnterAndF11ToggleFullscreen) {
  const struct {
    SDL_Scancode scancode;
    Uint16 mod;
    bool toggles;
  } cases[] = {
      {SDL_SCANCODE_RETURN, KMOD_LALT, true},         {SDL_SCANCODE_RETURN, KMOD_RALT, true},
      {SDL_SCANCODE_KP_ENTER, KMOD_LALT, true},       {SDL_SCANCODE_F11, KMOD_NONE, true},
      {SDL_SCANCODE_F11, KMOD_NUM, true},             {SDL_SCANCODE_RETURN, KMOD_NONE, false},
      {SDL_SCANCODE_X, KMOD_LALT, false},             {SDL_SCANCODE_F10, KMOD_LALT, false},
      {SDL_SCANCODE_RETURN, KMOD_LALT | KMOD_LCTRL, false}, {SDL_SCANCODE_F11, KMOD_LSHIFT, false},
      {SDL_SCANCODE_F11, KMOD_LALT, false},
  };
  for (const auto& c : cases) {
    SDL_Keysym key{};
    key.scancode = c.scancode;
    key.mod = c.mod;
    EXPECT_EQ(WindowFrontEnd::TogglesFullscreen(key), c.toggles) << SDL_GetScancodeName(c.scancode) << " mod " << c.mod;
  }
}

}  // namespace
}  // namespace host::window
