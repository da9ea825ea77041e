/*
 * Runs programs as child processes for the window tests, gives them a private X server, and
 * compares or closes what they show. A child's output goes to files, which are read back once it
 * has ended. Waits for a child or for the server are polled against a time bound, so a hung
 * program cannot hang the tests. The destructors end and reap whatever still runs.
 */
#include "xvfb.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <fstream>
#include <sstream>

namespace zenobra::testing {

namespace {

// Runs in the forked child and leaves only by exec or _exit, which skips the exit handlers and
// stdio buffers copied from the test program. Status 126 means the setup failed, 127 that the
// program could not be started. The chdir comes first, so relative output names land in the
// child's directory.
[[noreturn]] void ExecChild(const std::vector<std::string>& argv, const Process::Options& options) {
  if (chdir(options.directory.c_str()) != 0) _exit(126);
  // Three cases: no value inherits the caller's DISPLAY, an empty one removes it, and anything
  // else replaces it.
  if (options.display && !options.display->empty()) {
    setenv("DISPLAY", options.display->c_str(), 1);
  } else if (options.display) {
    unsetenv("DISPLAY");
  }
  unsetenv("WAYLAND_DISPLAY");
  // Applied last, so an entry here overrides the display settings above.
  for (const auto& [name, value] : options.environment) setenv(name.c_str(), value.c_str(), 1);
  const int out = open(options.stdoutFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int err = open(options.stderrFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int in = open("/dev/null", O_RDONLY);
  if (out < 0 || err < 0 || in < 0) _exit(126);
  dup2(in, 0);
  dup2(out, 1);
  dup2(err, 2);
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  execvp(args[0], args.data());
  _exit(127);
}

// An exit code is passed on as it is; death by a signal gives 128 plus its number, so SIGKILL (9)
// reads as 137.
int StatusOf(int raw) { return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw); }

}  // namespace

Process::Process(const std::vector<std::string>& argv, const Options& options) {
  pid_ = fork();
  if (pid_ == 0) ExecChild(argv, options);
}

// An empty status_ means the child has not been reaped, so its pid still belongs to it and may be
// killed. After reaping, the system could give the number to another process.
Process::~Process() {
  if (pid_ > 0 && !status_) {
    kill(pid_, SIGKILL);
    int raw;
    waitpid(pid_, &raw, 0);
  }
}

// Gives no value when the bound passes, and may then be called again. Once the child is reaped its
// status stays in status_, so later calls return the same answer. A failed fork reads as -1.
std::optional<int> Process::Wait(milliseconds bound) {
  if (pid_ <= 0) return -1;
  WaitFor(
      [this] {
        int raw;
        if (waitpid(pid_, &raw, WNOHANG) == pid_) status_ = StatusOf(raw);
        return status_.has_value();
      },
      bound, milliseconds(5));
  return status_;
}

bool Process::Running() { return !Wait(milliseconds(0)).has_value(); }

Output RunCommand(const std::vector<std::string>& argv, const Process::Options& options, milliseconds bound) {
  static const TempDirectory directory;
  static int serial = 0;
  const std::string base = directory.path() + "/run" + std::to_string(serial++);
  Process::Options capture = options;
  capture.stdoutFile = base + ".out";
  capture.stderrFile = base + ".err";
  Output result;
  {
    // The inner scope ends the process before its files are read: a command that overran the bound
    // is killed here and reported as -1.
    Process process(argv, capture);
    result.status = process.Wait(bound).value_or(-1);
  }
  result.out = ReadFile(capture.stdoutFile);
  result.err = ReadFile(capture.stderrFile);
  unlink(capture.stdoutFile.c_str());
  unlink(capture.stderrFile.c_str());
  return result;
}

Xvfb::Xvfb() {
  int fds[2];
  if (pipe(fds) != 0) {
    error_ = "pipe failed";
    return;
  }
  pid_ = fork();
  if (pid_ == 0) {
    close(fds[0]);
    const int quiet = open("/dev/null", O_WRONLY);
    dup2(quiet, 1);
    dup2(quiet, 2);
    const std::string fd = std::to_string(fds[1]);
    // -noreset: the server stays as it is when the last client goes; no key
    // held by a test repeats (a repeat would be typed, as on a PC).
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1920x1200x24", "-ardelay", "60000", "-noreset", "-nolisten",
           "tcp", static_cast<char*>(nullptr));
    _exit(127);
  }
  // With the parent's copy of the write end closed, a server that dies gives end of file below
  // instead of a wait for the whole deadline.
  close(fds[1]);
  // Xvfb writes the display number once it accepts clients.
  std::string number;
  const auto deadline = std::chrono::steady_clock::now() + milliseconds(15000);
  // The number may come in pieces, so only the newline shows that it is complete. The short poll
  // lets the deadline be checked even when nothing arrives.
  while (number.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    pollfd wait{fds[0], POLLIN, 0};
    if (poll(&wait, 1, 100) <= 0) continue;
    char buffer[16];
    const ssize_t got = read(fds[0], buffer, sizeof buffer);
    if (got <= 0) break;
    number.append(buffer, static_cast<std::size_t>(got));
  }
  close(fds[0]);
  // display_ stays empty, which makes ok() false; pid_ is kept so that the destructor still stops
  // the child.
  if (number.find('\n') == std::string::npos) {
    error_ = "Xvfb did not start (is the xvfb package installed?)";
    return;
  }
  display_ = ":" + number.substr(0, number.find('\n'));
}

Xvfb::~Xvfb() {
  if (pid_ > 0) {
    // SIGTERM lets the server remove its lock file and socket; SIGKILL follows only after five
    // seconds.
    kill(pid_, SIGTERM);
    int raw;
    if (!WaitFor([&] { return waitpid(pid_, &raw, WNOHANG) == pid_; }, milliseconds(5000))) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &raw, 0);
    }
  }
}

std::string Difference(const session::Picture& got, const session::Picture& want) {
  std::ostringstream text;
  if (got.width != want.width || got.height != want.height) {
    text << got.width << "x" << got.height << " instead of " << want.width << "x" << want.height;
    return text.str();
  }
  std::size_t differing = 0;
  std::size_t first = 0;
  for (std::size_t i = 0; i < got.dots.size(); ++i) {
    // The count goes up only at a differing dot, and the first of them is kept. At width 720,
    // index 1450 is reported as (10, 2).
    if (got.dots[i] != want.dots[i] && differing++ == 0) first = i;
  }
  if (differing == 0) return "";
  char colours[40];
  std::snprintf(colours, sizeof colours, "%06X instead of %06X", got.dots[first], want.dots[first]);
  text << differing << " dots differ, the first at (" << first % static_cast<std::size_t>(got.width) << ", "
       << first / static_cast<std::size_t>(got.width) << "): " << colours;
  return text.str();
}

bool CloseWindow(const std::string& display, const std::string& windowId) {
  Display* connection = XOpenDisplay(display.c_str());
  if (connection == nullptr) return false;
  XEvent event;
  std::memset(&event, 0, sizeof event);
  event.xclient.type = ClientMessage;
  event.xclient.window = static_cast<Window>(std::stoul(windowId));
  event.xclient.message_type = XInternAtom(connection, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(connection, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the event goes to the client that created the window. A true result
  // means it was sent, not that the window has closed.
  const Status sent = XSendEvent(connection, event.xclient.window, False, NoEventMask, &event);
  XSync(connection, False);
  XCloseDisplay(connection);
  return sent != 0;
}

// A file that cannot be opened reads as an empty string, the same as an empty file.
std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

TempDirectory::TempDirectory() {
  const char* base = std::getenv("TMPDIR");
  path_ = std::string(base != nullptr && *base != 0 ? base : "/tmp") + "/zenobra-window-XXXXXX";
  // mkdtemp fills in the XXXXXX inside path_ itself, so path_ then names the new directory.
  if (mkdtemp(path_.data()) == nullptr) throw std::runtime_error("cannot make a directory in " + path_);
}

TempDirectory::~TempDirectory() {
  std::error_code ignored;
  // The error_code form does not throw on a failed removal, which in a destructor would end the
  // test program.
  if (!keep_) std::filesystem::remove_all(path_, ignored);
}

}  // namespace zenobra::testing
