// The keyboard: the BIOS's key buffer at 40:1Eh with the keys typed ahead
// beyond it, port 60h's last scan code, and Ctrl-Break.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

#include "pc/scan_codes.h"

namespace pc {

class Keyboard {
 public:
  // The keyboard side, fed by the host: a key as a BIOS key word (scan code
  // in the high byte, character in the low byte; 0 or E0h for an extended
  // key). Keys beyond the BIOS buffer's 15 wait in the keyboard's own queue,
  // so that typing ahead and pasting lose nothing; past kLongestQueue keys
  // waiting, a key is dropped (false), so that a flood of input costs no
  // more memory.
  bool Type(std::uint16_t keyWord);
  bool Type(std::uint8_t character, std::uint8_t scanCode) { return Type(KeyWord(scanCode, character)); }
  static constexpr std::size_t kLongestQueue = std::size_t{1} << 20;
  // Ctrl-Break pressed: the keyboard interrupt puts a zero word into the
  // buffer and raises INT 1Bh (which notes the break once the console is armed).
  void CtrlBreak();
  // What port 60h reads: the last scan code delivered (a release code, 80h or
  // more, once no key is held).
  void SetDataPort(std::uint8_t scanCode);
  std::uint8_t dataPort() const;

  // The BIOS side.
  bool BufferEmpty() const;
  std::uint16_t TakeKeyWord();  // precondition: !BufferEmpty()
  void FlushBuffer();           // empties the BIOS buffer (DOS 0Ch)
  std::size_t waiting() const;  // key words in the BIOS buffer and the queue

  // Console (set up by the console initialisation).
  void ArmBreak() { breakArmed_ = true; }
  bool breakPending() const { return breakPending_; }
  void ClearBreak() { breakPending_ = false; }

 private:
  void Refill();
  static constexpr std::size_t kBiosBufferKeys = 15;
  std::deque<std::uint16_t> bios_;
  std::deque<std::uint16_t> queue_;
  std::uint8_t dataPort_ = scan::kEnter | scan::kReleased;
  bool breakArmed_ = false;
  bool breakPending_ = false;
};

}  // namespace pc
