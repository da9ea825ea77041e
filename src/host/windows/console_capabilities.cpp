// The one part of the terminal's capabilities (terminal/capabilities.h) that
// its screen encoder links: Windows has no terminfo, so the console's
// Capabilities never carry an entry's cursor addressing (the encoder writes
// the ANSI form itself then), and an entry's `cup` is never expanded here.
#include "host/terminal/capabilities.h"

#include <stdexcept>

namespace host::terminal {

std::string CursorAddress(const std::string&, int, int) {
  throw std::logic_error("no terminfo entry on Windows");
}

}  // namespace host::terminal
