// What the window tests need around the program: child processes on the
// display of an X server of their own (Xvfb), pictures compared, and the
// window closed as a window manager closes it.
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
#include "session_run.h"

namespace zenobra::testing {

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

 private:
  pid_t pid_ = -1;
  std::string display_;
  std::string error_;
};

// Where two pictures differ, or "" when they are the same.
std::string Difference(const session::Picture& got, const session::Picture& want);

// Asks the window politely to close, as a window manager does when its close
// button is clicked (WM_DELETE_WINDOW).
bool CloseWindow(const std::string& display, const std::string& windowId);

}  // namespace zenobra::testing
