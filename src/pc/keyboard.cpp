// The keyboard as the BIOS sees it: the 15-key ring buffer at 40:1Eh that the
// keyboard interrupt (INT 09h) fills, and the controller's data port 60h.
// A typed key leaves its release code in port 60h; a host that models held
// keys sets the port itself.
#include "pc/keyboard.h"

namespace pc {

bool Keyboard::Type(std::uint16_t keyWord) {
  if (waiting() >= kLongestQueue) return false;
  queue_.push_back(keyWord);
  // The key went down and came up: the port holds its release code. (A host
  // that knows a key is still held sets the port again.)
  const std::uint8_t scanCode = static_cast<std::uint8_t>(keyWord >> 8);
  if (scanCode != 0) dataPort_ = static_cast<std::uint8_t>(scanCode | scan::kReleased);
  Refill();
  return true;
}

// INT 09h on Ctrl-Break empties the buffer, stores a zero key word and calls
// INT 1Bh; once the console is armed, that handler notes the break.
void Keyboard::CtrlBreak() {
  bios_.clear();
  bios_.push_back(0x0000);
  if (breakArmed_) breakPending_ = true;
  Refill();
}

void Keyboard::SetDataPort(std::uint8_t scanCode) { dataPort_ = scanCode; }

std::uint8_t Keyboard::dataPort() const { return dataPort_; }

bool Keyboard::BufferEmpty() const { return bios_.empty(); }

std::uint16_t Keyboard::TakeKeyWord() {
  const std::uint16_t keyWord = bios_.front();
  bios_.pop_front();
  Refill();
  return keyWord;
}

// Keys still in the keyboard's own queue are those typed after the buffer
// was emptied; they follow.
void Keyboard::FlushBuffer() {
  bios_.clear();
  Refill();
}

std::size_t Keyboard::waiting() const { return bios_.size() + queue_.size(); }

void Keyboard::Refill() {
  while (bios_.size() < kBiosBufferKeys && !queue_.empty()) {
    bios_.push_back(queue_.front());
    queue_.pop_front();
  }
}

}  // namespace pc
