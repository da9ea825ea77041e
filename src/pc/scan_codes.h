// The PC keyboard's scan codes for the keys the hosts name: set 1 make codes,
// as port 60h gives them when a key goes down and as the BIOS reports them
// in AH (the high byte of a key word). The grey cursor keys share the codes
// of their keypad twins; their E0h prefix never reaches the BIOS buffer.
#pragma once

#include <cstdint>

namespace pc {
namespace scan {

constexpr std::uint8_t kEsc = 0x01;
constexpr std::uint8_t kBackspace = 0x0E;
constexpr std::uint8_t kTab = 0x0F;
constexpr std::uint8_t kEnter = 0x1C;
constexpr std::uint8_t kF1 = 0x3B;  // F1 to F10 follow one another
constexpr std::uint8_t kF10 = 0x44;
constexpr std::uint8_t kHome = 0x47;
constexpr std::uint8_t kUp = 0x48;
constexpr std::uint8_t kPgUp = 0x49;
constexpr std::uint8_t kLeft = 0x4B;
constexpr std::uint8_t kRight = 0x4D;
constexpr std::uint8_t kEnd = 0x4F;
constexpr std::uint8_t kDown = 0x50;
constexpr std::uint8_t kPgDn = 0x51;
constexpr std::uint8_t kIns = 0x52;
constexpr std::uint8_t kDel = 0x53;
constexpr std::uint8_t kF11 = 0x57;  // F11 and F12 came with the enhanced keyboard
constexpr std::uint8_t kF12 = 0x58;

// F1 to F12 by number (1 to 12).
constexpr std::uint8_t F(int n) { return static_cast<std::uint8_t>(n <= 10 ? kF1 + n - 1 : kF11 + n - 11); }

// Port 60h gives the make code with this bit set when the key comes up.
constexpr std::uint8_t kReleased = 0x80;

}  // namespace scan

// A BIOS key word: the scan code in the high byte, the character in the low
// byte (0 for an extended key).
constexpr std::uint16_t KeyWord(std::uint8_t scanCode, std::uint8_t character) {
  return static_cast<std::uint16_t>(scanCode << 8 | character);
}

}  // namespace pc
