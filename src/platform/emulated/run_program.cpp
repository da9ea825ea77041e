// The program's run on a machine: apart from the other platform operations
// so that code which only calls those does not need the program linked in.
#include "platform/emulated/run_program.h"

#include "pc/machine.h"
#include "platform/platform.h"

namespace pc {

int RunProgram(Machine& machine) {
  UseMachine use(machine);
  try {
    ProgramMain();
    machine.Exit(0);  // a program that returns ends as DOS function 4Ch with 0
  } catch (const ProgramEnded& ended) {
    return ended.exitCode;
  }
}

}  // namespace pc
