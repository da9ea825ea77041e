// The window module's entry.
#include "host/window/window_module.h"

extern "C" __attribute__((visibility("default"))) int zenobra_window_run(host::CommandLine& commandLine) {
  return host::window::RunInWindow(commandLine);
}
