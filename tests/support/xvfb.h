// What the window tests and benchmarks need around the program: child
// processes on the display of an X server of their own (Xvfb), the
// program's window found, and closed as a window manager closes it.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "files.h"
#include "process.h"

namespace host::testing {

using std::chrono::milliseconds;

using session::Output;
using session::Process;
using session::ReadFile;
using session::RunProcess;
using session::TempDirectory;
using session::WaitFor;

// How a command is run against `display`: DISPLAY set to it (unset when it
// is empty), and never a Wayland compositor in its place.
session::ProcessSetup OnDisplay(const std::string& directory, const std::string& display);

// An Xvfb server on a display number it picks itself among the free ones.
class Xvfb {
 public:
  Xvfb();  // check ok() afterwards
  ~Xvfb();
  bool ok() const { return !display_.empty(); }
  const std::string& display() const { return display_; }
  const std::string& error() const { return error_; }
  // The server dies at once (SIGKILL), as one that crashes or is killed.
  void Kill();

 private:
  pid_t pid_ = -1;
  std::string display_;
  std::string error_;
};

// Waits until `display` shows a window named exactly `name` and gives it
// the keyboard; its id, or "" when none came within `bound`.
std::string WaitForWindow(const std::string& display, const std::string& name, milliseconds bound);

// Asks the window politely to close, as a window manager does when its close
// button is clicked (WM_DELETE_WINDOW).
bool CloseWindow(const std::string& display, const std::string& windowId);

}  // namespace host::testing
