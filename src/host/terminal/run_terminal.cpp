// `zenobra --terminal` (and `zenobra` in a terminal): the program on the
// emulated PC, shown in the terminal it was started from, on the real clock.
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <cstring>
#include <string>

#include "host/frontends.h"
#include "host/session.h"
#include "host/real_time_host.h"
#include "host/terminal/terminal_front_end.h"
#include "host/terminal/tty.h"
#include "pc/dos.h"
#include "pc/machine.h"

namespace host::terminal {

int Run(const SessionOptions& options) {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    std::fprintf(stderr, "zenobra: --terminal needs a terminal on standard input and output\n");
    return 2;
  }
  // The locale's character set is the terminal's.
  std::setlocale(LC_CTYPE, "");
  terminal::Capabilities capabilities;
  std::string unusable;
  if (!terminal::ReadCapabilities(STDOUT_FILENO, capabilities, unusable)) {
    std::fprintf(stderr, "zenobra: %s\n", unusable.c_str());
    return 2;
  }
  terminal::Tty tty(STDIN_FILENO, STDOUT_FILENO, capabilities);
  terminal::Signals signals;
  terminal::TerminalFrontEnd frontEnd(tty, signals, capabilities);
  RealTimeHost host(frontEnd);

  std::unique_ptr<Session> session;
  try {
    session = std::make_unique<Session>(options, host);
  } catch (const std::runtime_error& error) {
    std::fprintf(stderr, "zenobra: %s\n", error.what());
    return 2;
  }
  // What the program writes to standard output (its run-time error line)
  // would vanish with the alternate screen: it is shown once the terminal
  // is back.
  std::string heldOutput;
  session->machine().dos().SetStdoutSink(
      [&heldOutput](const char* text, std::size_t length) { heldOutput.append(text, length); });

  std::string error;
  if (!tty.Enter(error)) {
    std::fprintf(stderr, "zenobra: %s\n", error.c_str());
    return 2;
  }
  int code = 0;
  std::string problem;
  try {
    code = session->Run();
  } catch (const pc::ProgramEnded& ended) {
    code = ended.exitCode;
    try {
      session->Finish();
    } catch (const std::exception& failure) {
      problem = failure.what();
    }
  } catch (const std::exception& failure) {
    problem = failure.what();
    code = 1;
  }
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
  // Ctrl-Break is left on the screen as DOS leaves it, and a run-time
  // error after a file service says which file and why.
  if (frontEnd.breakTyped() && code == 255) std::fputs("^C\n", stderr);
  const pc::Dos::Failure& failure = session->machine().dos().lastFailure();
  if (failure.error != 0 && code == failure.error) {
    std::fprintf(stderr, "zenobra: %s: %s\n", failure.name.c_str(), failure.reason.c_str());
  }
  if (!problem.empty()) std::fprintf(stderr, "zenobra: %s\n", problem.c_str());
  return code;
}

}  // namespace host::terminal
