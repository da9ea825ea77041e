#include "shell/transitions.h"

#include "display/adapter.h"
#include "display/program_state.h"

const Word EaseTable[kEaseSteps] = {
    399, 399, 398, 396, 393, 390, 385, 380, 375, 368,  //
    361, 354, 345, 336, 327, 317, 307, 296, 285, 273,  //
    261, 249, 237, 225, 212, 200, 187, 174, 162, 150,  //
    138, 126, 114, 103, 92,  82,  72,  63,  54,  45,   //
    38,  31,  24,  19,  14,  9,   6,   3,   1,   0,    //
    0,
};

namespace {

enum : Byte {
  kFadeLevels = 60,   // levels 60 down to 0; also the divisor
  kFlashLevel = 60,   // grey-white, not the DAC's 63
};

// The form slide starts one scan line below the title view and ends on the
// form view.
enum : Word { kFormSlideOffset = 401 };

// Fade to black: D(k, s) = k * s / 60, truncating.
Byte DarkLevel(Byte k, Byte saved) { return static_cast<Byte>((k * saved) / kFadeLevels); }

// Fade from white: L(k, s) = s + (60 - s) * k / 60, the division truncating
// toward zero, so channels saved above 60 rise from 60 to their level.
Byte WhiteLevel(Byte k, Byte saved) {
  const int difference = kFlashLevel - saved;
  return static_cast<Byte>(saved + (difference * k) / kFadeLevels);
}

// Levels 60 down to 0; within a level the entries in order, with a retrace
// wait before entries 0, 5 and 10: three frames a level.
void Fade(Byte (*level)(Byte k, Byte saved)) {
  for (int k = kFadeLevels; k >= 0; --k) {
    for (Byte i = 0; i < kTextColours; ++i) {
      if (i == 0 || i == 5 || i == 10) WaitRetrace();
      const DacColor& saved = SavedPalette[i];
      SetDacColor(PaletteMap[i], level(static_cast<Byte>(k), saved.red), level(static_cast<Byte>(k), saved.green),
                  level(static_cast<Byte>(k), saved.blue));
    }
  }
}

}  // namespace

void ScrollEase(const Word (&positions)[kEaseSteps]) {
  for (Byte step = 0; step < kEaseSteps; ++step) SetScanPos(positions[step]);
}

void OpeningSlide() {
  Word positions[kEaseSteps];
  for (Byte step = 0; step < kEaseSteps - 1; ++step) positions[step] = EaseTable[kEaseSteps - 1 - step];
  positions[kEaseSteps - 1] = kTitleView;
  ScrollEase(positions);
}

void FormSlide() {
  Word positions[kEaseSteps];
  for (Byte step = 0; step < kEaseSteps; ++step) {
    positions[step] = static_cast<Word>(EaseTable[kEaseSteps - 1 - step] + kFormSlideOffset);
  }
  ScrollEase(positions);
}

void ClosingSlide() { ScrollEase(EaseTable); }

void FadeToBlack() { Fade(DarkLevel); }

void WhiteFlash() {
  for (Byte i = 0; i < kTextColours; ++i) SetDacColor(PaletteMap[i], kFlashLevel, kFlashLevel, kFlashLevel);
  SetScanPos(kTitleView);
  FadeFromWhite();
}

void FadeFromWhite() { Fade(WhiteLevel); }
