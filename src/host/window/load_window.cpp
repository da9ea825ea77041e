// `zenobra --window`: the window front end's module loaded and run.
#include <dlfcn.h>
#include <unistd.h>

#include <string>

#include "host/frontends.h"
#include "host/run_end.h"
#include "host/window/window_module.h"

namespace host::window {
namespace {

// The directory zenobra was started from, with a trailing slash.
std::string ProgramDirectory() {
  char path[4096];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return "";
  const std::string program(path, static_cast<std::size_t>(length));
  return program.substr(0, program.rfind('/') + 1);
}

}  // namespace

int Run(CommandLine& commandLine) {
  const std::string directory = ProgramDirectory();
  const std::string places[] = {directory + kModuleFile,
                                directory + ZENOBRA_WINDOW_MODULE_DIR + "/" + kModuleFile};
  for (const std::string& place : places) {
    if (access(place.c_str(), F_OK) != 0) continue;
    // Never unloaded: SDL's threads and handlers may outlive the run.
    void* module = dlopen(place.c_str(), RTLD_NOW | RTLD_LOCAL);
    auto* run = module == nullptr ? nullptr : reinterpret_cast<decltype(&zenobra_window_run)>(dlsym(module, kModuleEntry));
    if (run == nullptr) return Report(Refused(std::string("--window: cannot load the window front end: ") + dlerror()));
    return run(commandLine);
  }
  return Report(Refused("--window: the window front end is not installed (no " + places[1] + ")"));
}

}  // namespace host::window
