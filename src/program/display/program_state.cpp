#include "display/program_state.h"

const Byte PaletteMap[kTextColours] = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};

Word VideoSeg;
DacColor SavedPalette[kTextColours];
TextLine InputLine;
