// The program's run on a machine.
#include "platform/emulated/run_program.h"

#include "pc/machine.h"

namespace pc {

int RunProgram(Machine& machine, void (*entry)()) {
  UseMachine use(machine);
  try {
    entry();
    machine.Exit(0);  // a program that returns ends as DOS function 4Ch with 0
  } catch (const ProgramEnded& ended) {
    return ended.exitCode;
  }
}

}  // namespace pc
