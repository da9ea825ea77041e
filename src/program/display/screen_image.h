// Screen images held compactly: runs of text or of one repeated character,
// and attribute bands painted over cells already written. An image is
// expanded into a buffer of cells and copied into display memory whole.
#ifndef ZENOBRA_DISPLAY_SCREEN_IMAGE_H
#define ZENOBRA_DISPLAY_SCREEN_IMAGE_H

#include "platform/platform.h"

struct CellRun {
  Byte row;        // 1-based, within the image
  Byte column;     // 1-based
  Byte attribute;
  Byte repeat;     // 0: write text as it stands; n: text[0] n times
  const char* text;  // null: paint the attribute over `repeat` cells
};

enum : Word {
  kImageRowBytes = 160,
  kMaxImageRows = 23,
};

// Blank cells (a space, light grey on black) for `rows` rows.
void ClearImage(Byte rows);
void DrawRuns(const CellRun* runs, Word count);
void DrawText(Byte row, Byte column, Byte attribute, const char* text);
// Copies the first `rows` rows of the image to display memory.
void CopyImage(Byte rows, Word segment, Word offset);

template <Word N>
inline void DrawRuns(const CellRun (&runs)[N]) { DrawRuns(runs, N); }

#endif
