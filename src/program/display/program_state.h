// The state the program's screens share, alive for the whole run: the
// display memory in use and its plan, the colours at start-up, and the answer
// being typed. The shell sets it up; the transitions and the forms work on it.
#ifndef ZENOBRA_DISPLAY_PROGRAM_STATE_H
#define ZENOBRA_DISPLAY_PROGRAM_STATE_H

#include "display/field_editor.h"
#include "platform/platform.h"

struct DacColor {
  Byte red;
  Byte green;
  Byte blue;
};

enum : Byte { kTextColours = 16 };

// DAC register behind each text colour, as the attribute controller's
// palette registers select them in mode 3.
extern const Byte PaletteMap[kTextColours];

extern Word VideoSeg;                       // display memory in use
extern DacColor SavedPalette[kTextColours];  // the colours at start-up
extern TextLine InputLine;                  // the answer being typed

// Display plan, by byte offset into the video segment (160 bytes a row).
enum : Word {
  kScreenBytes = 4000,         // 25 rows
  kDosScreenOffset = 0,        // rows 1-25
  kTitleOffset = 4000,         // rows 26-46
  kFormOffset = 8000,          // rows 51-73
  kTitleView = 400,            // ScanPos showing rows 26-50
  kFormView = 800,             // ScanPos showing rows 51-75
};

#endif
