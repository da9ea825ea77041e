#include "display/screen_image.h"

namespace {

enum : Byte {
  kSpace = 0x20,
  kBlankAttribute = 0x07,
};

// One image at a time is built here, just before it is copied.
Byte gCells[kMaxImageRows * kImageRowBytes];

Byte* CellAt(Byte row, Byte column) {
  return &gCells[(row - 1) * kImageRowBytes + (column - 1) * 2];
}

}  // namespace

void ClearImage(Byte rows) {
  for (Word i = 0; i < rows * kImageRowBytes; i += 2) {
    gCells[i] = kSpace;
    gCells[i + 1] = kBlankAttribute;
  }
}

void DrawText(Byte row, Byte column, Byte attribute, const char* text) {
  Byte* cell = CellAt(row, column);
  for (; *text; ++text, cell += 2) {
    cell[0] = static_cast<Byte>(*text);
    cell[1] = attribute;
  }
}

void DrawRuns(const CellRun* runs, Word count) {
  for (const CellRun* run = runs; run != runs + count; ++run) {
    if (run->repeat == 0) {
      DrawText(run->row, run->column, run->attribute, run->text);
      continue;
    }
    Byte* cell = CellAt(run->row, run->column);
    for (Byte i = 0; i < run->repeat; ++i, cell += 2) {
      if (run->text) cell[0] = static_cast<Byte>(run->text[0]);
      cell[1] = run->attribute;
    }
  }
}

void CopyImage(Byte rows, Word segment, Word offset) {
  CopyToDisplay(segment, offset, gCells, static_cast<Word>(rows * kImageRowBytes));
}
