// The menu's state and keys, and the running of a form; the state the
// screens share is in display/program_state.h.
#ifndef ZENOBRA_SHELL_PROGRAM_H
#define ZENOBRA_SHELL_PROGRAM_H

#include "display/program_state.h"
#include "platform/platform.h"

extern Byte MenuChoice;  // highlighted entry, 1-5
extern Byte LastKey;     // the menu's last key byte

enum : Byte {
  kKeyEnter = 13,
  kKeyEsc = 27,
  kKeyUp = 72,     // Up's scan code, also capital H
  kKeyDown = 80,   // Down's scan code, also capital P
};

void RunForm(Byte choice);

#endif
