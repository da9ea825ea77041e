// Start-up, the title menu and shutdown.
#include "display/adapter.h"
#include "display/screen_image.h"
#include "shell/transitions.h"
#include "shell/program.h"
#include "shell/title.h"

Byte MenuChoice;
Byte LastKey;

namespace {

enum : Byte {
  kKeyReleased = 0x80,  // port 60h: release codes have bit 7 set
  kHighlighted = 0x5F,  // white on magenta
  kAtRest = 0x08,       // dark grey on black
};

enum : Word { kKeyboardData = 0x60 };

void PutMenuEntry(Byte entry, Byte attribute) {
  PutText(MenuLabels[entry - 1], kMenuLabelLength, kMenuColumn, static_cast<Word>(kMenuRowBeforeFirst + entry),
          attribute, VideoSeg);
}

void StartUp() {
  InitConsole();
  // The key that started the program may still be down: wait for its release
  // so that it does not reach the menu.
  while (PortIn(kKeyboardData) < kKeyReleased) {
  }
  VideoSeg = ChooseVideoSegment();
  CursorOff();
  SetScanPos(0);
  ClearImage(kTitleRows);
  DrawRuns(TitleImage, kTitleImageRuns);
  CopyImage(kTitleRows, VideoSeg, kTitleOffset);
  OpeningSlide();
  FillDisplay(VideoSeg, kDosScreenOffset, 0, kScreenBytes);
  FillDisplay(VideoSeg, kFormOffset, 0, kScreenBytes);
  for (Byte i = 0; i < kTextColours; ++i) {
    GetDacColor(PaletteMap[i], SavedPalette[i].red, SavedPalette[i].green, SavedPalette[i].blue);
  }
  MenuChoice = 1;
}

// Only the last key byte counts: Up (0, 72) and capital H both move up.
void RunMenu() {
  do {
    PutMenuEntry(MenuChoice, kHighlighted);
    LastKey = ReadKeyByte();
    if (LastKey == 0) LastKey = ReadKeyByte();
    PutMenuEntry(MenuChoice, kAtRest);
    if (LastKey == kKeyUp) {
      MenuChoice = static_cast<Byte>(MenuChoice == 1 ? kMenuEntries : MenuChoice - 1);
    } else if (LastKey == kKeyDown) {
      MenuChoice = static_cast<Byte>(MenuChoice == kMenuEntries ? 1 : MenuChoice + 1);
    } else if (LastKey == kKeyEnter) {
      RunForm(MenuChoice);
    }
  } while (LastKey != kKeyEsc);
}

// The screen DOS showed is not given back: rows 1-25 were cleared at
// start-up and the view returns to them.
[[noreturn]] void ShutDown() {
  FadeToBlack();
  FillDisplay(VideoSeg, kTitleOffset, 0, kScreenBytes);
  for (Byte i = 0; i < kTextColours; ++i) {
    SetDacColor(PaletteMap[i], SavedPalette[i].red, SavedPalette[i].green, SavedPalette[i].blue);
  }
  ClosingSlide();
  CursorOn();
  FlushTypeAhead();
  ExitProgram(0);
}

}  // namespace

void ProgramMain() {
  StartUp();
  RunMenu();
  ShutDown();
}
