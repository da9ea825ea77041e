// The PC BIOS services the program uses: video (INT 10h functions 01h, 03h
// and teletype output), the equipment byte, and the keyboard read (INT 16h
// function 00h) from the keyboard's buffer.
#pragma once

#include <cstdint>

namespace pc {

class Machine;

class Bios {
 public:
  explicit Bios(Machine& machine);

  // INT 10h.
  void ReadCursor(std::uint8_t& startLine, std::uint8_t& endLine, std::uint8_t& row, std::uint8_t& column);  // 03h, page 0
  void SetCursorShape(std::uint8_t startLine, std::uint8_t endLine);  // 01h
  void Teletype(std::uint8_t character);  // 0Eh, page 0, at the cursor
  void SetCursorPosition(std::uint8_t row, std::uint8_t column);      // 02h, page 0
  std::uint8_t videoMode() const;         // 0Fh
  void SetVideoMode(std::uint8_t mode);   // 00h (only 3 is modelled)
  // The mode byte of the BIOS data area alone, as something other than this
  // BIOS (a program of the past) may have left it.
  void ForceVideoModeByte(std::uint8_t mode) { videoMode_ = mode; }

  std::uint8_t equipmentByte() const;
  void SetEquipmentByte(std::uint8_t value);

  // INT 16h function 00h: waits (letting emulated time pass through the host)
  // until a key word is in the buffer and takes it.
  std::uint16_t ReadKey();

 private:
  void MoveHardwareCursor();
  void ScrollUp();
  void LineFeed();
  std::uint16_t cursorCell() const;  // page 0's cursor, in cells from the start of the page
  std::uint16_t textSegment() const;

  Machine& machine_;
  // As the BIOS data area keeps them: the cursor type word at 40:60h (start
  // and end line), the page-0 cursor position at 40:50h, the video mode at
  // 40:49h and the low byte of the equipment word at 40:10h.
  std::uint8_t cursorStart_ = 0x06;
  std::uint8_t cursorEnd_ = 0x07;
  std::uint8_t cursorRow_ = 0;
  std::uint8_t cursorColumn_ = 0;
  std::uint8_t videoMode_ = 0x03;
  std::uint8_t equipment_ = 0x2D;
};

}  // namespace pc
