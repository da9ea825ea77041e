// What the window tests need around the program: child processes with a
// bound on every wait, an X server of their own (Xvfb), pictures compared,
// and the window closed as a window manager closes it.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "session_run.h"

namespace zenobra::testing {

using std::chrono::milliseconds;

// A child process; killed (and reaped) if still running when destroyed.
class Process {
 public:
  struct Options {
    Options(std::string directory, std::optional<std::string> display)
        : directory(std::move(directory)), display(std::move(display)) {}
    std::string directory;
    std::optional<std::string> display;  // DISPLAY; unset (with WAYLAND_DISPLAY) when empty
    std::string stdoutFile = "/dev/null";
    std::string stderrFile = "/dev/null";
    std::vector<std::pair<std::string, std::string>> environment;  // set in the child
  };
  Process(const std::vector<std::string>& argv, const Options& options);
  ~Process();
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  // The exit status (128 + signal for a signal), or nothing when the
  // process is still running after `bound`.
  std::optional<int> Wait(milliseconds bound);
  bool Running();
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
};

struct Output {
  int status = -1;  // -1: did not end within the bound
  std::string out;
  std::string err;
};

// Runs a command to its end (killed after `bound`), capturing its output.
Output RunCommand(const std::vector<std::string>& argv, const Process::Options& options, milliseconds bound);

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

// Polls until `done` holds or `bound` passes; returns the last result.
template <typename F>
bool WaitFor(F done, milliseconds bound, milliseconds interval = milliseconds(20));

std::string ReadFile(const std::string& path);

// A fresh directory under $TMPDIR (or /tmp), removed with what it holds when
// the object goes unless kept.
class TempDirectory {
 public:
  TempDirectory();
  ~TempDirectory();
  TempDirectory(const TempDirectory&) = delete;
  TempDirectory& operator=(const TempDirectory&) = delete;
  const std::string& path() const { return path_; }
  void Keep() { keep_ = true; }

 private:
  std::string path_;
  bool keep_ = false;
};

}  // namespace zenobra::testing

#include <thread>

template <typename F>
bool zenobra::testing::WaitFor(F done, milliseconds bound, milliseconds interval) {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  for (;;) {
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(interval);
  }
}
