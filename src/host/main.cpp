// zenobra: the program on an emulated PC, in a terminal, a window, or headless.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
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

// Memory kept back for the end of a run short of memory: C++ needs some to
// throw std::bad_alloc at all (its own reserve may have been refused at
// start-up), and the front ends some to put back what they took.
char* reserve = nullptr;

constexpr char kMemoryShortLine[] = "zenobra: not enough memory to run\n";

void OnMemoryShort() {
  if (reserve == nullptr) {
    // Short from the start: nothing has been taken that would need putting back.
    std::fputs(kMemoryShortLine, stderr);
    std::_Exit(host::kRefusedStatus);
  }
  std::free(reserve);
  reserve = nullptr;
  std::set_new_handler(nullptr);
  throw std::bad_alloc();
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
    const host::FrontEnds& all = host::kFrontEnds;
    std::string others;
    for (std::size_t i = 1; i < all.count; ++i) {
      others += (i == 1 ? "" : i + 1 == all.count ? " or " : ", ") + std::string(all.first[i].option);
    }
    host::Complain("standard input and output are not a terminal; run it in one, or use " + others + " (see --help)");
    return host::kRefusedStatus;
  }
  return host::kFrontEnds.first[0].run(commandLine);
}

}  // namespace

int main(int argc, char** argv) {
  // (malloc: even a nothrow new throws inside when memory is short.)
  reserve = static_cast<char*>(std::malloc(64 * 1024));
  std::set_new_handler(OnMemoryShort);
  try {
    return Run(argc, argv);
  } catch (const std::bad_alloc&) {
    // What a front end took (the terminal) it has put back on the way. The
    // line is written without taking memory.
    std::fputs(kMemoryShortLine, stderr);
    return host::kRefusedStatus;
  }
}
