#include "host/window/sdl_keyboard.h"

namespace host::window {

namespace {

namespace scan = pc::scan;
namespace keys = pc::keys;

struct SdlKey {
  SDL_Scancode scancode;
  pc::Key key;
};

// The keys besides the letters (in alphabetical order in SDL), the digit row
// and F1 to F12, which are found by their order. The grey keys are extended
// (E0h).
constexpr SdlKey kSdlKeys[] = {
    {SDL_SCANCODE_ESCAPE, keys::kEsc},
    {SDL_SCANCODE_MINUS, {scan::kMinus}},
    {SDL_SCANCODE_EQUALS, {scan::kEquals}},
    {SDL_SCANCODE_BACKSPACE, keys::kBackspace},
    {SDL_SCANCODE_TAB, keys::kTab},
    {SDL_SCANCODE_LEFTBRACKET, {scan::kLeftBracket}},
    {SDL_SCANCODE_RIGHTBRACKET, {scan::kRightBracket}},
    {SDL_SCANCODE_RETURN, keys::kEnter},
    {SDL_SCANCODE_LCTRL, {scan::kCtrl}},
    {SDL_SCANCODE_SEMICOLON, {scan::kSemicolon}},
    {SDL_SCANCODE_APOSTROPHE, {scan::kApostrophe}},
    {SDL_SCANCODE_GRAVE, {scan::kGrave}},
    {SDL_SCANCODE_LSHIFT, {scan::kLeftShift}},
    {SDL_SCANCODE_BACKSLASH, {scan::kBackslash}},
    {SDL_SCANCODE_NONUSHASH, {scan::kBackslash}},  // the same key on ISO keyboards
    {SDL_SCANCODE_COMMA, {scan::kComma}},
    {SDL_SCANCODE_PERIOD, {scan::kPeriod}},
    {SDL_SCANCODE_SLASH, {scan::kSlash}},
    {SDL_SCANCODE_RSHIFT, {scan::kRightShift}},
    {SDL_SCANCODE_KP_MULTIPLY, {scan::kPadStar}},
    {SDL_SCANCODE_LALT, {scan::kAlt}},
    {SDL_SCANCODE_SPACE, {scan::kSpace}},
    {SDL_SCANCODE_CAPSLOCK, {scan::kCapsLock}},
    {SDL_SCANCODE_NUMLOCKCLEAR, {scan::kNumLock}},
    {SDL_SCANCODE_SCROLLLOCK, {scan::kScrollLock}},
    {SDL_SCANCODE_KP_7, {scan::kHome}},
    {SDL_SCANCODE_KP_8, {scan::kUp}},
    {SDL_SCANCODE_KP_9, {scan::kPgUp}},
    {SDL_SCANCODE_KP_MINUS, {scan::kPadMinus}},
    {SDL_SCANCODE_KP_4, {scan::kLeft}},
    {SDL_SCANCODE_KP_5, {scan::kPad5}},
    {SDL_SCANCODE_KP_6, {scan::kRight}},
    {SDL_SCANCODE_KP_PLUS, {scan::kPadPlus}},
    {SDL_SCANCODE_KP_1, {scan::kEnd}},
    {SDL_SCANCODE_KP_2, {scan::kDown}},
    {SDL_SCANCODE_KP_3, {scan::kPgDn}},
    {SDL_SCANCODE_KP_0, {scan::kIns}},
    {SDL_SCANCODE_KP_PERIOD, {scan::kDel}},
    {SDL_SCANCODE_NONUSBACKSLASH, {scan::k102nd}},
    {SDL_SCANCODE_KP_ENTER, {scan::kEnter, true}},
    {SDL_SCANCODE_RCTRL, {scan::kCtrl, true}},
    {SDL_SCANCODE_KP_DIVIDE, {scan::kSlash, true}},
    {SDL_SCANCODE_PRINTSCREEN, {scan::kPadStar, true}},
    {SDL_SCANCODE_RALT, {scan::kAlt, true}},
    {SDL_SCANCODE_PAUSE, keys::kPause},
    {SDL_SCANCODE_CANCEL, keys::kPause},  // what some systems call Ctrl with Pause
    {SDL_SCANCODE_HOME, keys::kHome},
    {SDL_SCANCODE_UP, keys::kUp},
    {SDL_SCANCODE_PAGEUP, keys::kPgUp},
    {SDL_SCANCODE_LEFT, keys::kLeft},
    {SDL_SCANCODE_RIGHT, keys::kRight},
    {SDL_SCANCODE_END, keys::kEnd},
    {SDL_SCANCODE_DOWN, keys::kDown},
    {SDL_SCANCODE_PAGEDOWN, keys::kPgDn},
    {SDL_SCANCODE_INSERT, keys::kIns},
    {SDL_SCANCODE_DELETE, keys::kDel},
    {SDL_SCANCODE_LGUI, {scan::kLeftWindows, true}},
    {SDL_SCANCODE_RGUI, {scan::kRightWindows, true}},
    {SDL_SCANCODE_APPLICATION, {scan::kMenu, true}},
};

// What is held. The left Alt key is Alt; the right one is AltGr on most
// layouts (what it types comes as text), and SDL cannot tell which layouts.
unsigned Modifiers(const SDL_Keysym& key) {
  return ((key.mod & KMOD_SHIFT) ? pc::kShift : 0u) | ((key.mod & KMOD_CTRL) ? pc::kCtrl : 0u) |
         ((key.mod & KMOD_LALT) ? pc::kAlt : 0u) | ((key.mod & KMOD_RALT) ? kAltGr : 0u) |
         ((key.mod & KMOD_NUM) ? pc::kNumLock : 0u);
}

}  // namespace

pc::Key PcKeyOf(SDL_Scancode scancode) {
  if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) {
    return {scan::OfLetterOrDigit(static_cast<char>('A' + (scancode - SDL_SCANCODE_A)))};
  }
  if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_0) {
    return {static_cast<std::uint8_t>(scan::k1 + (scancode - SDL_SCANCODE_1))};
  }
  if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F12) return keys::F(scancode - SDL_SCANCODE_F1 + 1);
  for (const SdlKey& key : kSdlKeys) {
    if (key.scancode == scancode) return key.key;
  }
  return {};
}

std::uint8_t PcScanCodeOfX11Key(unsigned keycode) {
  if (keycode < 8) return 0;
  const unsigned code = keycode - 8;
  // Linux numbers the main block and the keypad by their set 1 codes.
  if (code >= 1 && code <= scan::kF12 && code != 84) return static_cast<std::uint8_t>(code);
  switch (code) {
    case 96: return scan::kEnter;  // keypad Enter
    case 97: return scan::kCtrl;   // right Ctrl
    case 98: return scan::kSlash;  // keypad /
    case 99: return scan::kPadStar;  // Print Screen
    case 100: return scan::kAlt;   // right Alt
    case 102: return scan::kHome;
    case 103: return scan::kUp;
    case 104: return scan::kPgUp;
    case 105: return scan::kLeft;
    case 106: return scan::kRight;
    case 107: return scan::kEnd;
    case 108: return scan::kDown;
    case 109: return scan::kPgDn;
    case 110: return scan::kIns;
    case 111: return scan::kDel;
    case 125: return scan::kLeftWindows;
    case 126: return scan::kRightWindows;
    case 127: return scan::kMenu;
    default: return 0;
  }
}

bool SdlKeyboard::Handle(const SDL_Event& event) {
  switch (event.type) {
    case SDL_KEYDOWN: {
      const SDL_Keysym& key = event.key.keysym;
      // The layout's symbol of a key that shows a character is that character.
      const std::uint32_t shows = key.sym > 0 && key.sym < 0x80 ? static_cast<std::uint32_t>(key.sym) : 0;
      return keys_.KeyDown(PcKeyOf(key.scancode), Modifiers(key), shows);
    }
    case SDL_KEYUP:
      return keys_.KeyUp(PcKeyOf(event.key.keysym.scancode));
    case SDL_TEXTINPUT:
      return keys_.KeyText(event.text.text);
    default:
      return false;
  }
}

}  // namespace host::window
