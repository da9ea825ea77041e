// `zenobra --console` (and `zenobra` in a console window): the program on
// the emulated PC in the console it was started from, on the real clock.
#include <windows.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

#include "host/frontends.h"
#include "host/real_time_host.h"
#include "host/run_end.h"
#include "host/session.h"
#include "host/windows/console_front_end.h"
#include "pc/dos.h"
#include "pc/machine.h"

namespace host::console {

int Run(CommandLine& commandLine) {
  windows::Console console(::GetStdHandle(STD_INPUT_HANDLE), ::GetStdHandle(STD_OUTPUT_HANDLE));
  windows::ControlEvents controls;
  windows::ConsoleFrontEnd frontEnd(console, controls);
  RealTimeHost host(frontEnd);

  const std::unique_ptr<Session> session = OpenSession(commandLine.session, host);
  if (!session) return kRefusedStatus;
  // What the program writes to standard output (its run-time error line)
  // would vanish with the alternate screen: it is shown once the console
  // is back.
  std::string heldOutput;
  session->machine().dos().SetStdoutSink(
      [&heldOutput](const char* text, std::size_t length) { heldOutput.append(text, length); });

  std::string error;
  if (!console.Enter(error)) return Report(Refused(error));
  frontEnd.Start(session->machine());
  const RunEnd end = RunToEnd(*session);
  host.Finish(session->machine());
  console.Leave();
  controls.Finished();

  std::fwrite(heldOutput.data(), 1, heldOutput.size(), stdout);
  std::fflush(stdout);
  // Ctrl-Break is left on the screen as DOS leaves it.
  if (frontEnd.breakTyped() && end.status == 255) std::fputs("^C\r\n", stderr);
  return Report(end);
}

}  // namespace host::console
