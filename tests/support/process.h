// Child processes for the tests and the benchmarks: run in a directory of
// their own with standard input from /dev/null (or on a terminal of their
// own), and no wait without a bound.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace session {

struct ProcessSetup {
  std::string directory = "/";
  std::vector<std::string> unset;                                // removed from the child's environment
  std::vector<std::pair<std::string, std::string>> environment;  // then set in it
  // Where a Process's output goes (RunProcess captures it instead).
  std::string stdoutFile = "/dev/null";
  std::string stderrFile = "/dev/null";
  std::optional<rlim_t> fileSizeLimit;  // RLIMIT_FSIZE, in bytes
  std::optional<rlim_t> openFileLimit;  // RLIMIT_NOFILE
  std::optional<rlim_t> addressSpaceLimit;  // RLIMIT_AS (ulimit -v), in bytes
  // A pty's program end (PtyTerminal::fd()): then the child's standard
  // input, output and error, and its controlling terminal in a session of
  // its own, in place of /dev/null and the two files.
  int terminal = -1;
};

struct Output {
  int status = -1;  // -1: still running at the bound, and killed
  std::string out;
  std::string err;
};

// A child process running argv (argv[0] looked up in PATH unless it holds a
// '/'); killed and reaped if still running when destroyed.
class Process {
 public:
  Process(const std::vector<std::string>& argv, const ProcessSetup& setup);
  ~Process();
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  // The exit status (128 + signal for a signal), or nothing when the
  // process is still running after `bound`.
  std::optional<int> Wait(std::chrono::milliseconds bound);
  bool Running() { return !Wait(std::chrono::milliseconds(0)).has_value(); }
  pid_t pid() const { return pid_; }

 private:
  friend Output RunProcess(const std::vector<std::string>&, const ProcessSetup&, std::chrono::milliseconds);
  Process(const std::vector<std::string>& argv, const ProcessSetup& setup, int out, int err);

  pid_t pid_ = -1;
  std::optional<int> status_;
};

// Runs a command to its end, killed after `bound`, and returns its output.
// The output goes to unnamed files, not pipes: a server the command starts
// (tmux) may keep them open long after the command itself has ended.
Output RunProcess(const std::vector<std::string>& argv, const ProcessSetup& setup, std::chrono::milliseconds bound);

// Polls until `done` holds or `bound` passes; returns the last result.
template <typename F>
bool WaitFor(F done, std::chrono::milliseconds bound,
             std::chrono::milliseconds interval = std::chrono::milliseconds(20)) {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  for (;;) {
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(interval);
  }
}

}  // namespace session
