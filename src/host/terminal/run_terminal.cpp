// `zenobra --terminal` (and `zenobra` in a terminal): the program on the
// emulated PC, shown in the terminal it was started from, on the real clock.
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

#include "host/frontends.h"
#include "host/real_time_host.h"
#include "host/run_end.h"
#include "host/session.h"
#include "host/terminal/terminal_front_end.h"
#include "host/terminal/tty.h"
#include "pc/dos.h"
#include "pc/machine.h"

namespace host::terminal {

int Run(CommandLine& commandLine) {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    return Report(Refused("--terminal needs a terminal on standard input and output"));
  }
  // The locale's character set is the terminal's.
  std::setlocale(LC_CTYPE, "");
  terminal::Capabilities capabilities;
  std::string unusable;
  if (!terminal::ReadCapabilities(STDOUT_FILENO, capabilities, unusable)) return Report(Refused(unusable));
  terminal::Tty tty(STDIN_FILENO, STDOUT_FILENO, capabilities);
  terminal::Signals signals;
  terminal::TerminalFrontEnd frontEnd(tty, signals, capabilities);
  RealTimeHost host(frontEnd);

  const std::unique_ptr<Session> session = OpenSession(commandLine.session, host);
  if (!session) return kRefusedStatus;
  // What the program writes to standard output (its run-time error line)
  // would vanish with the alternate screen: it is shown once the terminal
  // is back.
  std::string heldOutput;
  session->machine().dos().SetStdoutSink(
      [&heldOutput](const char* text, std::size_t length) { heldOutput.append(text, length); });

  std::string error;
  if (!tty.Enter(error)) return Report(Refused(error));
  const RunEnd end = RunToEnd(*session);
  host.Finish(session->machine());
  tty.Leave();

  // DOS ends its lines with CR LF; the terminal's own output settings put
  // the CR before a LF again.
  std::string lines;
  for (std::size_t at = 0; at < heldOutput.size(); ++at) {
    if (heldOutput.compare(at, 2, "\r\n") != 0) lines += heldOutput[at];
  }
  std::fwrite(lines.data(), 1, lines.size(), stdout);
  std::fflush(stdout);
  // Ctrl-Break is left on the screen as DOS leaves it.
  if (frontEnd.breakTyped() && end.status == 255) std::fputs("^C\n", stderr);
  return Report(end);
}

}  // namespace host::terminal
