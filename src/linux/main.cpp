// zenobra: the program on an emulated PC, in a terminal, a window, or headless.
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "linux/command_line.h"
#include "linux/frontends.h"
#include "linux/headless/headless.h"

namespace {

constexpr int kUsageStatus = 2;

}  // namespace

int main(int argc, char** argv) {
  zenobra::CommandLine commandLine;
  try {
    commandLine = zenobra::ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const zenobra::UsageError& error) {
    std::fprintf(stderr, "zenobra: %s\n", error.what());
    return kUsageStatus;
  }
  if (commandLine.help) {
    std::fputs(zenobra::HelpText().c_str(), stdout);
    return 0;
  }
  if (commandLine.version) {
    std::fputs(zenobra::VersionText().c_str(), stdout);
    return 0;
  }
  switch (commandLine.frontEnd) {
    case zenobra::FrontEnd::Headless:
      return zenobra::RunHeadless(std::move(commandLine));
    case zenobra::FrontEnd::Terminal:
      return zenobra::RunTerminal(commandLine.session);
    case zenobra::FrontEnd::Window:
      return zenobra::RunWindow(commandLine.session, commandLine.scale.value_or(0));
    case zenobra::FrontEnd::Default:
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
  return zenobra::RunTerminal(commandLine.session);
}
