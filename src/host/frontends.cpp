#include "host/frontends.h"

#include <iterator>

namespace host {
namespace {

constexpr FrontEnd kTable[] = {
    {"--terminal", "the program in this terminal (the default)", terminal::Run},
    {"--window", "the program in a window; --scale N enlarges it N times", window::Run},
    {"--headless", "no display; keys come from a script (for tests)", headless::Run},
};

}  // namespace

const FrontEnds kFrontEnds = {kTable, std::size(kTable)};

}  // namespace host
