#include "host/terminal/tty.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace host::terminal {
namespace {

// Besides the terminal's own sequences (alternate screen, cursor): bracketed
// paste on, and off again after an unfinished synchronized frame is ended.
constexpr char kEnterModes[] = "\x1b[?2004h";
constexpr char kLeaveModes[] = "\x1b[?2026l\x1b[?2004l";

// What the signal handlers need to put the terminal back. Written only
// while no handler that reads it can run (before the handlers are
// installed, or with `active` false).
struct Saved {
  int input = -1;
  int output = -1;
  termios settings{};
  termios raw{};
  // The sequences that take the terminal over and give it back, as fixed
  // arrays a handler can read.
  char enter[512] = {};
  std::size_t enterLength = 0;
  char leave[512] = {};
  std::size_t leaveLength = 0;
  volatile sig_atomic_t active = 0;
};
Saved saved;

void WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
}

// Async-signal-safe: write and tcsetattr only. TCSAFLUSH drops keys typed
// but not read, so they do not reach the shell.
void RestoreTerminal() {
  if (!saved.active) return;
  saved.active = 0;
  WriteAll(saved.output, saved.leave, saved.leaveLength);
  tcsetattr(saved.input, TCSAFLUSH, &saved.settings);
}

void ReenterTerminal() {
  tcsetattr(saved.input, TCSAFLUSH, &saved.raw);
  WriteAll(saved.output, saved.enter, saved.enterLength);
  saved.active = 1;
}

void Keep(const std::string& sequence, char (&into)[512], std::size_t& length) {
  length = sequence.size() < sizeof into ? sequence.size() : 0;  // none longer comes from terminfo
  std::memcpy(into, sequence.data(), length);
}

void RestoreAtExit() { RestoreTerminal(); }

// The self-pipe and the noted signals.
int wakePipe[2] = {-1, -1};
// Lock-free atomics are safe in a handler; exchange takes a flag without
// losing a signal that arrives meanwhile.
std::atomic<int> notedInterrupt{0};
std::atomic<int> notedTerminate{0};
std::atomic<int> notedResize{0};
std::atomic<int> notedResumed{0};

void Wake() {
  const int savedErrno = errno;
  const char byte = 0;
  [[maybe_unused]] const ssize_t n = write(wakePipe[1], &byte, 1);
  errno = savedErrno;
}

void OnNotedSignal(int signal) {
  switch (signal) {
    case SIGINT: notedInterrupt = 1; break;
    case SIGTERM:
    case SIGHUP: notedTerminate = 1; break;
    case SIGWINCH: notedResize = 1; break;
    default: break;
  }
  Wake();
}

// The terminal is put back before the process stops, and taken again when
// it continues.
void OnSuspend(int) {
  const int savedErrno = errno;
  const bool wasActive = saved.active;
  RestoreTerminal();
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  struct sigaction ours {};
  sigaction(SIGTSTP, &action, &ours);
  sigset_t unblock;
  sigemptyset(&unblock);
  sigaddset(&unblock, SIGTSTP);
  raise(SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &unblock, nullptr);  // stops here until SIGCONT
  sigprocmask(SIG_BLOCK, &unblock, nullptr);
  sigaction(SIGTSTP, &ours, nullptr);
  if (wasActive) ReenterTerminal();
  notedResumed = 1;
  Wake();
  errno = savedErrno;
}

void OnCrash(int signal) {
  RestoreTerminal();
  // The handler was installed with SA_RESETHAND: the default action is back.
  raise(signal);
}

constexpr int kNotedSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGWINCH};
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGQUIT, SIGTRAP, SIGSYS};
struct sigaction previousNoted[sizeof kNotedSignals / sizeof kNotedSignals[0]];
struct sigaction previousCrash[sizeof kCrashSignals / sizeof kCrashSignals[0]];
struct sigaction previousSuspend;
struct sigaction previousPipe;

}  // namespace

Tty::Tty(int inputFd, int outputFd, const Capabilities& capabilities)
    : input_(inputFd), output_(outputFd), enter_(capabilities.enter + kEnterModes),
      leave_(kLeaveModes + capabilities.leave) {}

bool Tty::Enter(std::string& error) {
  if (saved.active) return true;
  termios settings{};
  if (!isatty(input_) || tcgetattr(input_, &settings) != 0) {
    error = "standard input is not a terminal";
    return false;
  }
  termios raw = settings;
  raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;

  saved.input = input_;
  saved.output = output_;
  saved.settings = settings;
  saved.raw = raw;
  Keep(enter_, saved.enter, saved.enterLength);
  Keep(leave_, saved.leave, saved.leaveLength);
  static bool atExitRegistered = false;
  if (!atExitRegistered) {
    std::atexit(RestoreAtExit);
    atExitRegistered = true;
  }
  if (tcsetattr(input_, TCSAFLUSH, &raw) != 0) {
    error = std::string("cannot set raw mode: ") + std::strerror(errno);
    return false;
  }
  WriteAll(output_, saved.enter, saved.enterLength);
  saved.active = 1;
  char path[32];
  std::snprintf(path, sizeof path, "/proc/self/fd/%d", output_);
  frames_ = open(path, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (frames_ >= 0 && !isatty(frames_)) {
    close(frames_);
    frames_ = -1;
  }
  return true;
}

void Tty::Leave() {
  if (frames_ >= 0) {
    close(frames_);
    frames_ = -1;
  }
  RestoreTerminal();
}

bool Tty::entered() const { return saved.active != 0; }

bool Tty::Size(int& columns, int& rows) const {
  winsize size{};
  if (ioctl(output_, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) return false;
  columns = size.ws_col;
  rows = size.ws_row;
  return true;
}

bool Tty::Write(const std::string& bytes) const {
  const char* data = bytes.data();
  std::size_t size = bytes.size();
  while (size > 0) {
    const ssize_t n = write(output_, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {
        pollfd out{output_, POLLOUT, 0};
        poll(&out, 1, 100);
        continue;
      }
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

long Tty::WriteSome(const char* data, std::size_t size) const {
  if (frames_ < 0) return Write(std::string(data, size)) ? static_cast<long>(size) : -1;
  for (;;) {
    const ssize_t n = write(frames_, data, size);
    if (n >= 0) return n;
    if (errno == EINTR) continue;
    if (errno == EAGAIN) return 0;
    return -1;
  }
}

long Tty::Read(std::uint8_t* buffer, std::size_t size) const {
  for (;;) {
    const ssize_t n = read(input_, buffer, size);
    if (n >= 0) return n;
    if (errno == EINTR) continue;
    if (errno == EAGAIN) return -1;
    return 0;  // EIO and the like: the terminal is gone
  }
}

Signals::Signals() {
  if (pipe(wakePipe) == 0) {
    for (int fd : wakePipe) {
      fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
      fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
  }
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  action.sa_handler = OnNotedSignal;
  for (std::size_t i = 0; i < sizeof kNotedSignals / sizeof kNotedSignals[0]; ++i) {
    sigaction(kNotedSignals[i], &action, &previousNoted[i]);
  }
  action.sa_handler = OnCrash;
  action.sa_flags = SA_RESETHAND | SA_NODEFER;
  for (std::size_t i = 0; i < sizeof kCrashSignals / sizeof kCrashSignals[0]; ++i) {
    sigaction(kCrashSignals[i], &action, &previousCrash[i]);
  }
  action.sa_handler = OnSuspend;
  action.sa_flags = 0;
  sigaction(SIGTSTP, &action, &previousSuspend);
  // A terminal that has gone shows as failed writes, not as a signal.
  action.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &action, &previousPipe);
}

Signals::~Signals() {
  for (std::size_t i = 0; i < sizeof kNotedSignals / sizeof kNotedSignals[0]; ++i) {
    sigaction(kNotedSignals[i], &previousNoted[i], nullptr);
  }
  for (std::size_t i = 0; i < sizeof kCrashSignals / sizeof kCrashSignals[0]; ++i) {
    sigaction(kCrashSignals[i], &previousCrash[i], nullptr);
  }
  sigaction(SIGTSTP, &previousSuspend, nullptr);
  sigaction(SIGPIPE, &previousPipe, nullptr);
  for (int& fd : wakePipe) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
}

int Signals::wakeFd() const { return wakePipe[0]; }

Signals::Noted Signals::Take() {
  char drain[64];
  while (read(wakePipe[0], drain, sizeof drain) > 0) {
  }
  Noted noted;
  noted.interrupt = notedInterrupt.exchange(0) != 0;
  noted.terminate = notedTerminate.exchange(0) != 0;
  noted.resize = notedResize.exchange(0) != 0;
  noted.resumed = notedResumed.exchange(0) != 0;
  return noted;
}

}  // namespace host::terminal
