// Slides of the view along a cosine ease and fades of the 16 text colours,
// one step per vertical retrace.
#ifndef ZENOBRA_SHELL_TRANSITIONS_H
#define ZENOBRA_SHELL_TRANSITIONS_H

#include "platform/platform.h"

enum : Byte { kEaseSteps = 51 };

// E(i) = 200 + 200 cos(i * 2pi / 100), truncated, for i = 1..50; E(0) = 399.
extern const Word EaseTable[kEaseSteps];

void ScrollEase(const Word (&positions)[kEaseSteps]);
void OpeningSlide();   // ScanPos 0 to the title view
void FormSlide();      // title view to the form view
void ClosingSlide();   // title view back to ScanPos 0
void FadeToBlack();    // SavedPalette to black
void WhiteFlash();     // grey-white, jump to the title view, FadeFromWhite
void FadeFromWhite();  // grey-white back to SavedPalette

#endif
