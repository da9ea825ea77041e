// The video BIOS functions the program reaches (INT 10h 01h, 02h, 03h, 0Eh,
// 0Fh and the mode-3 set), the equipment byte and INT 16h function 00h. The
// BIOS programs the CRTC itself; those register accesses are its own, not
// the program's, and are not traced.
#include "pc/bios.h"
#include "pc/keyboard.h"

#include "pc/machine.h"
#include "pc/vga.h"

namespace pc {
namespace {

constexpr int kColumns = 80;
constexpr int kRows = 25;
constexpr std::uint8_t kCharacterHeight = 16;

// The VGA BIOS's cursor emulation: a shape given in the CGA's 8-line terms
// (the BIOS data area keeps it so, 0607h for the underline) is scaled to the
// 16-line cell before it goes to CRTC 0Ah/0Bh, so 06h/07h becomes 0Dh/0Eh. A
// shape with any of bits 5-7 set in either byte (the hidden cursor, 2607h)
// goes to the CRTC as it is. This follows the IBM VGA BIOS as DOSBox models it.
void EmulatedCursor(std::uint8_t start, std::uint8_t end, std::uint8_t& crtcStart, std::uint8_t& crtcEnd) {
  crtcStart = start;
  crtcEnd = end;
  if ((start & 0xE0) || (end & 0xE0)) return;
  const int last = kCharacterHeight - 1;
  int first = start;
  int final = end;
  if (final < first) {
    if (final == 0) return;
    first = final;
    final = last;
  } else if ((first | final) >= last || final != last - 1 || first != last) {
    if (final <= 3) return;
    if (first + 2 < final) {
      if (first > 2) first = (last + 1) / 2;
      final = last;
    } else {
      first = first - final + last - 1;
      final = last - 1;
    }
  }
  crtcStart = static_cast<std::uint8_t>(first);
  crtcEnd = static_cast<std::uint8_t>(final);
}

}  // namespace

Bios::Bios(Machine& machine) : machine_(machine) {}

std::uint16_t Bios::cursorCell() const { return static_cast<std::uint16_t>(cursorRow_ * kColumns + cursorColumn_); }

std::uint16_t Bios::textSegment() const { return videoMode_ == 7 ? Vga::kMonoSegment : Vga::kColourSegment; }

void Bios::ReadCursor(std::uint8_t& startLine, std::uint8_t& endLine, std::uint8_t& row, std::uint8_t& column) {
  startLine = cursorStart_;
  endLine = cursorEnd_;
  row = cursorRow_;
  column = cursorColumn_;
}

void Bios::SetCursorShape(std::uint8_t startLine, std::uint8_t endLine) {
  cursorStart_ = startLine;
  cursorEnd_ = endLine;
  std::uint8_t crtcStart, crtcEnd;
  EmulatedCursor(startLine, endLine, crtcStart, crtcEnd);
  Vga& vga = machine_.vga();
  vga.SetCrtc(0x0A, static_cast<std::uint8_t>((vga.crtc(0x0A) & 0xC0) | (crtcStart & 0x3F)));
  vga.SetCrtc(0x0B, static_cast<std::uint8_t>((vga.crtc(0x0B) & 0x80) | (crtcEnd & 0x7F)));
}

void Bios::SetCursorPosition(std::uint8_t row, std::uint8_t column) {
  cursorRow_ = row;
  cursorColumn_ = column;
  MoveHardwareCursor();
}

// Page 0 starts at cell 0; the CRTC's cursor location counts cells from the
// start of display memory, whatever the start address shows.
void Bios::MoveHardwareCursor() {
  const std::uint16_t cell = cursorCell();
  machine_.vga().SetCrtc(0x0E, static_cast<std::uint8_t>(cell >> 8));
  machine_.vga().SetCrtc(0x0F, static_cast<std::uint8_t>(cell));
}

// Scrolls page 0 up a line; the new bottom line takes the attribute of the
// cell under the cursor, as the teletype function does.
void Bios::ScrollUp() {
  Vga& vga = machine_.vga();
  const std::uint16_t segment = textSegment();
  const std::uint8_t fill = vga.ReadMemory(segment, static_cast<std::uint16_t>(cursorCell() * 2 + 1));
  for (std::uint16_t offset = 0; offset < (kRows - 1) * kColumns * 2; ++offset) {
    vga.WriteMemory(segment, offset, vga.ReadMemory(segment, static_cast<std::uint16_t>(offset + kColumns * 2)));
  }
  for (std::uint16_t offset = (kRows - 1) * kColumns * 2; offset < kRows * kColumns * 2; offset += 2) {
    vga.WriteMemory(segment, offset, ' ');
    vga.WriteMemory(segment, static_cast<std::uint16_t>(offset + 1), fill);
  }
}

// Moves the cursor down a line, scrolling at the bottom of the screen.
void Bios::LineFeed() {
  if (cursorRow_ + 1 < kRows) {
    ++cursorRow_;
  } else {
    ScrollUp();
  }
}

// Teletype output: CR, LF, BS and BEL are acted on; any other byte is stored
// at the cursor (the cell keeps its attribute) and the cursor moves on,
// wrapping at column 80 and scrolling at the bottom of the screen.
void Bios::Teletype(std::uint8_t character) {
  switch (character) {
    case 0x07:  // bell: the speaker beeps, the screen is not touched
      return;
    case 0x08:
      if (cursorColumn_ > 0) --cursorColumn_;
      break;
    case 0x0D:
      cursorColumn_ = 0;
      break;
    case 0x0A:
      LineFeed();
      break;
    default: {
      machine_.vga().WriteMemory(textSegment(), static_cast<std::uint16_t>(cursorCell() * 2), character);
      if (++cursorColumn_ == kColumns) {
        cursorColumn_ = 0;
        LineFeed();
      }
      break;
    }
  }
  MoveHardwareCursor();
}

std::uint8_t Bios::videoMode() const { return videoMode_; }

// Only mode 3 is modelled: any request sets it, clearing the screen (unless
// bit 7 asks to keep display memory) and homing the cursor.
void Bios::SetVideoMode(std::uint8_t mode) {
  videoMode_ = 0x03;
  machine_.vga().ResetToMode3((mode & 0x80) == 0);
  cursorRow_ = 0;
  cursorColumn_ = 0;
  SetCursorShape(0x06, 0x07);
  MoveHardwareCursor();
}

std::uint8_t Bios::equipmentByte() const { return equipment_; }

void Bios::SetEquipmentByte(std::uint8_t value) { equipment_ = value; }

// The BIOS halts until the next interrupt while the buffer is empty; here
// the host is asked to type or to let time pass. A host that does neither
// gets the time to the next event of the frame clock, as a halted processor
// would wait for the next interrupt.
std::uint16_t Bios::ReadKey() {
  Keyboard& keyboard = machine_.keyboard();
  while (keyboard.BufferEmpty()) {
    const Dots before = machine_.now();
    machine_.host().KeyboardIdle(machine_);
    if (keyboard.BufferEmpty() && machine_.now() == before) machine_.AdvanceToNextEvent();
  }
  machine_.host().KeyTaken(machine_);
  return keyboard.TakeKeyWord();
}

}  // namespace pc
