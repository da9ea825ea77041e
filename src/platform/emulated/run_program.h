// The program's run on the emulated PC, and the machine the platform
// operations act on meanwhile.
#pragma once

#include "pc/machine.h"

namespace pc {

// The machine the platform operations act on while the program runs.
// RunProgram installs it, calls the program's entry (ProgramMain, or a
// test's) and returns its exit code.
int RunProgram(Machine& machine, void (*entry)());

// Installs `machine` as the one the platform operations act on for the
// lifetime of the object (RunProgram uses it; tests call program routines
// directly under it). Restores the previous one on destruction.
class UseMachine {
 public:
  explicit UseMachine(Machine& machine);
  ~UseMachine();
  UseMachine(const UseMachine&) = delete;
  UseMachine& operator=(const UseMachine&) = delete;

 private:
  Machine* previous_;
};

}  // namespace pc
