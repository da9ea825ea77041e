// zenobra: the program on an emulated PC, in a terminal, a window, or headless.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/command_line.h"
#include "host/frontends.h"
#include "host/run_end.h"

namespace {

// --help or --version on standard output; a write that fails (a full
// device) is an error, as in GNU programs.
int Print(const std::string& text) {
  const bool written = std::fputs(text.c_str(), stdout) != EOF && std::fflush(stdout) == 0;
  if (written) return 0;
  host::Complain(std::string("standard output: ") + std::strerror(errno));
  return host::kHelpUnwrittenStatus;
}

int Run(int argc, char** argv) {
  host::CommandLine commandLine;
  try {
    commandLine = host::ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc), host::kFrontEnds);
  } catch (const host::UsageError& error) {
    host::Complain(std::string(error.what()) + " (see --help)");
    return host::kRefusedStatus;
  } catch (const std::runtime_error& error) {  // a --keys-file that cannot be read
    return host::Report(host::Refused(error.what()));
  }
  if (commandLine.help) return Print(host::HelpText(host::kFrontEnds));
  if (commandLine.version) return Print(host::VersionText());
  if (commandLine.frontEnd != nullptr) return commandLine.frontEnd->run(commandLine);
  // With no front end named, the program shows in the terminal it was
  // started from; started elsewhere (a pipe, a service) it says so.
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    std::string others;
    for (std::size_t i = 1; i < host::kFrontEnds.size(); ++i) {
      others += (i == 1 ? "" : i + 1 == host::kFrontEnds.size() ? " or " : ", ") + std::string(host::kFrontEnds[i].option);
    }
    host::Complain("standard input and output are not a terminal; run it in one, or use " + others + " (see --help)");
    return host::kRefusedStatus;
  }
  return host::kFrontEnds.front().run(commandLine);
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Run(argc, argv);
  } catch (const std::bad_alloc&) {
    // What a front end took (the terminal) it has put back on the way. The
    // line is written without taking memory.
    std::fputs("zenobra: not enough memory to run\n", stderr);
    return host::kRefusedStatus;
  }
}
