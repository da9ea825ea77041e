// The front ends of zenobra.exe (frontends.h): the console window it runs
// in (the default), a window of its own, or none.
#include "host/frontends.h"

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <iterator>

namespace host {

namespace console {
int Run(CommandLine& commandLine);
}

namespace {

// The standard streams carry bytes as they are, as on Linux: the program's
// lines end in CR LF already, and a trace or key script piped through them
// must not change.
const bool kBinaryStreams = [] {
  for (FILE* stream : {stdin, stdout, stderr}) _setmode(_fileno(stream), _O_BINARY);
  return true;
}();

constexpr FrontEnd kTable[] = {
    {"--console", "the program in this console window (the default)", console::Run},
    {"--window", "the program in a window; --scale N enlarges it N times", window::Run},
    {"--headless", "no display; keys come from a script (for tests)", headless::Run},
};

}  // namespace

const FrontEnds kFrontEnds = {kTable, std::size(kTable)};

}  // namespace host
