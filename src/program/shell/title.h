#ifndef ZENOBRA_SHELL_TITLE_H
#define ZENOBRA_SHELL_TITLE_H

#include "display/screen_image.h"

enum : Byte {
  kTitleRows = 21,
  kMenuEntries = 5,
  kMenuLabelLength = 56,
  kMenuColumn = 12,
  kMenuRowBeforeFirst = 40,  // entry k is on display row 40 + k
};

extern const CellRun TitleImage[];
extern const Word kTitleImageRuns;
// Exactly 56 characters each (the terminating zero is not shown).
extern const char MenuLabels[kMenuEntries][kMenuLabelLength + 1];

#endif
