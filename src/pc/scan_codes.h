// The PC keyboard's scan codes: set 1 make codes, as port 60h gives them
// when a key goes down and as the BIOS reports them in AH (the high byte of
// a key word), each key named by what it shows on the US layout. The grey
// keys of the enhanced keyboard send the code of their twin after an E0h
// prefix (pc::Key's `extended`); that prefix never reaches the BIOS buffer.
#pragma once

#include <cstdint>

namespace pc {
namespace scan {

constexpr std::uint8_t kEsc = 0x01;
constexpr std::uint8_t k1 = 0x02;  // the digit row: 1 to 9, then 0
constexpr std::uint8_t k0 = 0x0B;
constexpr std::uint8_t kMinus = 0x0C;
constexpr std::uint8_t kEquals = 0x0D;
constexpr std::uint8_t kBackspace = 0x0E;
constexpr std::uint8_t kTab = 0x0F;
constexpr std::uint8_t kQ = 0x10;  // the top letter row: QWERTYUIOP
constexpr std::uint8_t kLeftBracket = 0x1A;
constexpr std::uint8_t kRightBracket = 0x1B;
constexpr std::uint8_t kEnter = 0x1C;  // keypad Enter after E0h
constexpr std::uint8_t kCtrl = 0x1D;   // right Ctrl after E0h
constexpr std::uint8_t kA = 0x1E;      // the middle letter row: ASDFGHJKL
constexpr std::uint8_t kSemicolon = 0x27;
constexpr std::uint8_t kApostrophe = 0x28;
constexpr std::uint8_t kGrave = 0x29;
constexpr std::uint8_t kLeftShift = 0x2A;
constexpr std::uint8_t kBackslash = 0x2B;  // beside Enter on ISO keyboards
constexpr std::uint8_t kZ = 0x2C;          // the bottom letter row: ZXCVBNM
constexpr std::uint8_t kComma = 0x33;
constexpr std::uint8_t kPeriod = 0x34;
constexpr std::uint8_t kSlash = 0x35;  // keypad / after E0h
constexpr std::uint8_t kRightShift = 0x36;
constexpr std::uint8_t kPadStar = 0x37;  // Print Screen after E0h
constexpr std::uint8_t kAlt = 0x38;      // right Alt after E0h
constexpr std::uint8_t kSpace = 0x39;
constexpr std::uint8_t kCapsLock = 0x3A;
constexpr std::uint8_t kF1 = 0x3B;  // F1 to F10 follow one another
constexpr std::uint8_t kF10 = 0x44;
constexpr std::uint8_t kNumLock = 0x45;
constexpr std::uint8_t kScrollLock = 0x46;  // Break (Ctrl with Pause) after E0h
// The keypad, named as its cursor keys; the grey cursor keys send the same
// codes after E0h.
constexpr std::uint8_t kHome = 0x47;
constexpr std::uint8_t kUp = 0x48;
constexpr std::uint8_t kPgUp = 0x49;
constexpr std::uint8_t kPadMinus = 0x4A;
constexpr std::uint8_t kLeft = 0x4B;
constexpr std::uint8_t kPad5 = 0x4C;
constexpr std::uint8_t kRight = 0x4D;
constexpr std::uint8_t kPadPlus = 0x4E;
constexpr std::uint8_t kEnd = 0x4F;
constexpr std::uint8_t kDown = 0x50;
constexpr std::uint8_t kPgDn = 0x51;
constexpr std::uint8_t kIns = 0x52;
constexpr std::uint8_t kDel = 0x53;
constexpr std::uint8_t k102nd = 0x56;  // the ISO keyboard's key left of Z, \ | on the US layout
constexpr std::uint8_t kF11 = 0x57;    // F11 and F12 came with the enhanced keyboard
constexpr std::uint8_t kF12 = 0x58;
// After E0h only: the keys of the Windows keyboard.
constexpr std::uint8_t kLeftWindows = 0x5B;
constexpr std::uint8_t kRightWindows = 0x5C;
constexpr std::uint8_t kMenu = 0x5D;

// F1 to F12 by number (1 to 12).
constexpr std::uint8_t F(int n) { return static_cast<std::uint8_t>(n <= 10 ? kF1 + n - 1 : kF11 + n - 11); }

// The key that shows letter or digit `c` on the US layout (A-Z, a-z, 0-9),
// 0 for any other: each row's codes run from left to right.
constexpr std::uint8_t OfLetterOrDigit(char c) {
  constexpr struct {
    const char* keys;
    std::uint8_t first;
  } kRows[] = {{"1234567890", k1}, {"QWERTYUIOP", kQ}, {"ASDFGHJKL", kA}, {"ZXCVBNM", kZ}};
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  for (const auto& row : kRows) {
    for (int i = 0; row.keys[i] != '\0'; ++i) {
      if (row.keys[i] == c) return static_cast<std::uint8_t>(row.first + i);
    }
  }
  return 0;
}

// Port 60h gives the make code with this bit set when the key comes up.
constexpr std::uint8_t kReleased = 0x80;

}  // namespace scan

// A BIOS key word: the scan code in the high byte, the character in the low
// byte (0 for an extended key).
constexpr std::uint16_t KeyWord(std::uint8_t scanCode, std::uint8_t character) {
  return static_cast<std::uint16_t>(scanCode << 8 | character);
}

}  // namespace pc
