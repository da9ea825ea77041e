// The front ends of zenobra.exe (frontends.h): the console window it runs
// in (the default), a window of its own, or none.
#include "host/frontends.h"

#include <iterator>

namespace host {

namespace console {
int Run(CommandLine& commandLine);
}

namespace {

constexpr FrontEnd kTable[] = {
    {"--console", "the program in this console window (the default)", console::Run},
    {"--headless", "no display; keys come from a script (for tests)", headless::Run},
};

}  // namespace

const FrontEnds kFrontEnds = {kTable, std::size(kTable)};

}  // namespace host
