// The program's state, alive for the whole run.
#ifndef ZENOBRA_SHELL_PROGRAM_H
#define ZENOBRA_SHELL_PROGRAM_H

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
extern Byte MenuChoice;                     // highlighted entry, 1-5
extern Byte LastKey;                        // the menu's last key byte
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

enum : Byte {
  kKeyEnter = 13,
  kKeyEsc = 27,
  kKeyUp = 72,     // Up's scan code, also capital H
  kKeyDown = 80,   // Down's scan code, also capital P
};

void RunForm(Byte choice);

#endif
