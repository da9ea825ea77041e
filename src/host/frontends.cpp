#include "host/frontends.h"

namespace host {

const std::vector<FrontEnd> kFrontEnds = {
    {"--terminal", "the program in this terminal (the default)", terminal::Run},
    {"--window", "the program in a window; --scale N enlarges it N times", window::Run},
    {"--headless", "no display; keys come from a script (for tests)", headless::Run},
};

}  // namespace host
