// The display adapter: CRTC, DAC, status register and the BIOS cursor, and
// text written straight into display memory. Nothing here keeps state; the
// routines work on their arguments and the adapter alone.
#ifndef ZENOBRA_DISPLAY_ADAPTER_H
#define ZENOBRA_DISPLAY_ADAPTER_H

#include "platform/platform.h"

enum : Word {
  kColourTextSegment = 0xB800,
  kMonoTextSegment = 0xB000,
};

// B000h when the BIOS reports an 80x25 monochrome start-up mode, else B800h.
Word ChooseVideoSegment();

void CursorOn();
void CursorOff();
// Returns at the start of the next vertical retrace (a retrace already under
// way is first let run to its end).
void WaitRetrace();
void SetDacColor(Byte index, Byte red, Byte green, Byte blue);
void GetDacColor(Byte index, Byte& red, Byte& green, Byte& blue);
// Shows display memory from scan line n (16 to a row); lasts one frame.
void SetScanPos(Word n);
// Writes `length` bytes of text in one attribute from column, row (1-based)
// onwards; nothing is clipped, text past column 80 runs into the next row.
void PutText(const char* text, Byte length, Word column, Word row, Byte attribute, Word segment);

// Byte offset of the cell at column, row (1-based), in 16-bit arithmetic.
inline Word CellOffset(Word column, Word row) {
  return static_cast<Word>((row - 1) * 160 + (column - 1) * 2);
}

#endif
