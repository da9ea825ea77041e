// zenobra: the program on an emulated PC, in a terminal, a window, or headless.
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "host/command_line.h"
#include "host/frontends.h"
#include "host/headless/headless.h"

namespace {

constexpr int kUsageStatus = 2;

}  // namespace

int main(int argc, char** argv) {
  host::CommandLine commandLine;
  try {
    commandLine = host::ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const host::UsageError& error) {
    std::fprintf(stderr, "zenobra: %s\n", error.what());
    return kUsageStatus;
  }
  if (commandLine.help) {
    std::fputs(host::HelpText().c_str(), stdout);
    return 0;
  }
  if (commandLine.version) {
    std::fputs(host::VersionText().c_str(), stdout);
    return 0;
  }
  switch (commandLine.frontEnd) {
    case host::FrontEnd::Headless:
      return host::headless::Run(std::move(commandLine));
    case host::FrontEnd::Terminal:
      return host::terminal::Run(commandLine.session);
    case host::FrontEnd::Window:
      return host::window::Run(commandLine.session, commandLine.scale.value_or(0));
    case host::FrontEnd::Default:
      break;
  }
  // With no front end named, the program shows in the terminal it was
  // started from; started elsewhere (a pipe, a service) it says so.
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    std::fprintf(stderr,
                 "zenobra: standard input and output are not a terminal; run it in one, or use --window or "
                 "--headless (see --help)\n");
    return kUsageStatus;
  }
  return host::terminal::Run(commandLine.session);
}
