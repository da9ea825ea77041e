#include "display/adapter.h"

namespace {

enum : Word {
  kCrtcIndex = 0x3D4,
  kCrtcData = 0x3D5,
  kInputStatus1 = 0x3DA,
  kDacReadIndex = 0x3C7,
  kDacWriteIndex = 0x3C8,
  kDacData = 0x3C9,
};

enum : Byte {
  kCrtcPresetRowScan = 0x08,
  kCrtcStartAddressHigh = 0x0C,
  kCrtcStartAddressLow = 0x0D,
  kVerticalRetrace = 0x08,      // Input Status #1 bit 3
  kCursorHidden = 0x20,         // cursor start-line bit 5
  kEquipmentVideoMask = 0x30,   // equipment bits 4-5: initial video mode
  kEquipmentMono80x25 = 0x30,
};

// Start address in cells; the high byte goes first, with interrupts kept out
// so that nothing runs between the two halves.
void SetStartAddress(Word address) {
  DisableInterrupts();
  PortOut(kCrtcIndex, kCrtcStartAddressHigh);
  PortOut(kCrtcData, static_cast<Byte>(address >> 8));
  PortOut(kCrtcIndex, kCrtcStartAddressLow);
  PortOut(kCrtcData, static_cast<Byte>(address));
  EnableInterrupts();
}

// Preset row scan: bits 0-3 from value, bit 4 cleared, byte panning (bits
// 5-6) and bit 7 kept as found.
void SetRowScan(Word value) {
  PortOut(kCrtcIndex, kCrtcPresetRowScan);
  Byte current = PortIn(kCrtcData);
  PortOut(kCrtcData, static_cast<Byte>((current & 0xE0) | (value & 0x0F)));
}

void SetCursorHidden(bool hidden) {
  Byte startLine;
  Byte endLine;
  BiosReadCursorShape(startLine, endLine);
  if (hidden) {
    startLine = static_cast<Byte>(startLine | kCursorHidden);
  } else {
    startLine = static_cast<Byte>(startLine & ~kCursorHidden);
  }
  BiosSetCursorShape(startLine, endLine);
}

}  // namespace

Word ChooseVideoSegment() {
  if ((BiosEquipmentByte() & kEquipmentVideoMask) == kEquipmentMono80x25) return kMonoTextSegment;
  return kColourTextSegment;
}

void CursorOn() { SetCursorHidden(false); }

void CursorOff() { SetCursorHidden(true); }

void WaitRetrace() {
  while (PortIn(kInputStatus1) & kVerticalRetrace) {
  }
  while (!(PortIn(kInputStatus1) & kVerticalRetrace)) {
  }
}

void SetDacColor(Byte index, Byte red, Byte green, Byte blue) {
  PortOut(kDacWriteIndex, index);
  PortOut(kDacData, red);
  PortOut(kDacData, green);
  PortOut(kDacData, blue);
}

void GetDacColor(Byte index, Byte& red, Byte& green, Byte& blue) {
  PortOut(kDacReadIndex, index);
  red = PortIn(kDacData);
  green = PortIn(kDacData);
  blue = PortIn(kDacData);
}

// The start address takes effect at the retrace, the preset row scan at the
// frame after it: write the one before the wait and the other after, and both
// show together.
void SetScanPos(Word n) {
  SetStartAddress(static_cast<Word>((n / 16) * 80));
  WaitRetrace();
  SetRowScan(n % 16);
}

void PutText(const char* text, Byte length, Word column, Word row, Byte attribute, Word segment) {
  Word offset = CellOffset(column, row);
  for (Byte i = 0; i < length; ++i) {
    PokeDisplay(segment, offset, static_cast<Byte>(text[i]));
    PokeDisplay(segment, static_cast<Word>(offset + 1), attribute);
    offset = static_cast<Word>(offset + 2);
  }
}
