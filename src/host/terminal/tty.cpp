#include "host/terminal/tty.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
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
  int frames = -1;  // Tty::frames_: the terminal without waiting, or -1
  termios settings{};
  termios raw{};
  // The sequences that take the terminal over and give it back, as fixed
  // arrays a handler can read.
  char enter[512] = {};
  std::size_t enterLength = 0;
  char leave[512] = {};
  std::size_t leaveLength = 0;
  volatile sig_atomic_t entered = 0;  // between Enter and Leave
  volatile sig_atomic_t active = 0;   // and not given back for a suspend
  volatile sig_atomic_t stalled = 0;  // the terminal took nothing for kLongestStall
};
Saved saved;

long long MonotonicMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Writes the bytes to the terminal, waiting for it at most kLongestStall
// (not at all once it has stalled); false when they did not all go.
// Async-signal-safe. Without a descriptor of its own, standard output is
// made non-blocking for the while.
bool WriteBounded(const char* data, std::size_t size) {
  int fd = saved.frames;
  int flags = -1;
  if (fd < 0) {
    fd = saved.output;
    flags = fcntl(fd, F_GETFL);
    if (flags >= 0) fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  }
  const long long deadline = MonotonicMs() + (saved.stalled ? 0 : Tty::kLongestStall.count());
  while (size > 0) {
    const ssize_t n = write(fd, data, size);
    if (n > 0) {
      data += n;
      size -= static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    const long long left = deadline - MonotonicMs();
    if (n < 0 && errno == EAGAIN && left > 0) {
      pollfd out{fd, POLLOUT, 0};
      poll(&out, 1, static_cast<int>(left));
      continue;
    }
    break;
  }
  if (flags >= 0) fcntl(fd, F_SETFL, flags);
  return size == 0;
}

// Async-signal-safe. The keys typed but not read are dropped, so that they
// do not reach the shell; the settings change at once, without waiting for
// the output to drain (which a stopped terminal never does). `active` is
// cleared last: a signal that comes meanwhile does all of it again.
void RestoreTerminal() {
  if (!saved.active) return;
  if (!WriteBounded(saved.leave, saved.leaveLength)) saved.stalled = 1;
  tcflush(saved.input, TCIFLUSH);
  while (tcsetattr(saved.input, TCSANOW, &saved.settings) != 0 && errno == EINTR) {
  }
  saved.active = 0;
}

// `active` is set first: a signal that comes meanwhile gives it back again.
void TakeTerminal() {
  saved.active = 1;
  while (tcsetattr(saved.input, TCSANOW, &saved.raw) != 0 && errno == EINTR) {
  }
  WriteBounded(saved.enter, saved.enterLength);
}

void Keep(const std::string& sequence, char (&into)[512], std::size_t& length) {
  length = sequence.size() < sizeof into ? sequence.size() : 0;  // none longer comes from terminfo
  std::memcpy(into, sequence.data(), length);
}

void RestoreAtExit() { RestoreTerminal(); }

// The noted signals. Lock-free atomics are safe in a handler; exchange
// takes a flag without losing a signal that arrives meanwhile.
std::atomic<int> notedInterrupt{0};
std::atomic<int> notedTerminate{0};
std::atomic<int> notedResize{0};
std::atomic<int> notedSuspend{0};
std::atomic<int> notedResumed{0};

void OnNotedSignal(int signal) {
  switch (signal) {
    case SIGINT: notedInterrupt = 1; break;
    case SIGTERM:
    case SIGHUP: notedTerminate = 1; break;
    case SIGWINCH: notedResize = 1; break;
    case SIGTSTP: notedSuspend = 1; break;
    case SIGCONT: notedResumed = 1; break;
    default: break;
  }
}

// A signal whose default action ends the process: the terminal is put back,
// then the default action (back through SA_RESETHAND) ends it.
void OnEndingSignal(int signal) {
  RestoreTerminal();
  raise(signal);
}

constexpr int kNotedSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGWINCH, SIGTSTP, SIGCONT};
// The keyboard's signals in cooked mode.
constexpr int kKeyboardSignals[] = {SIGINT, SIGQUIT, SIGTSTP};
// Every other signal a handler can catch whose default action ends the
// process, but SIGPIPE (ignored: a terminal that has gone shows as failed
// writes) and SIGXFSZ (ignored by the session: a write past the file size
// limit fails as a full disk does); the real-time signals follow.
constexpr int kEndingSignals[] = {SIGSEGV, SIGBUS,  SIGFPE,    SIGILL,  SIGABRT, SIGQUIT, SIGTRAP,
                                  SIGSYS,  SIGUSR1, SIGUSR2,   SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU,
                                  SIGPWR,  SIGIO,   SIGSTKFLT};
constexpr std::size_t kNotedCount = sizeof kNotedSignals / sizeof kNotedSignals[0];
constexpr std::size_t kLargestSignal = 64;
struct sigaction previousNoted[kNotedCount];
struct sigaction previousEnding[kLargestSignal + 1];  // by signal number
struct sigaction previousPipe;

// The signals of kEndingSignals and SIGRTMIN to SIGRTMAX.
template <typename F>
void ForEachEndingSignal(F each) {
  for (const int signal : kEndingSignals) each(signal);
  for (int signal = SIGRTMIN; signal <= SIGRTMAX && signal <= static_cast<int>(kLargestSignal); ++signal) each(signal);
}

}  // namespace

Tty::Tty(int inputFd, int outputFd, const Capabilities& capabilities)
    : input_(inputFd), output_(outputFd), enter_(capabilities.enter + kEnterModes),
      leave_(kLeaveModes + capabilities.leave) {}

bool Tty::Enter(std::string& error) {
  if (saved.entered) return true;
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

  char path[32];
  std::snprintf(path, sizeof path, "/proc/self/fd/%d", output_);
  frames_ = open(path, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (frames_ >= 0 && !isatty(frames_)) {
    close(frames_);
    frames_ = -1;
  }
  saved.input = input_;
  saved.output = output_;
  saved.frames = frames_;
  saved.settings = settings;
  saved.raw = raw;
  saved.stalled = 0;
  Keep(enter_, saved.enter, saved.enterLength);
  Keep(leave_, saved.leave, saved.leaveLength);
  static bool atExitRegistered = false;
  if (!atExitRegistered) {
    std::atexit(RestoreAtExit);
    atExitRegistered = true;
  }
  // Keys typed before the program started are dropped with the change.
  if (tcsetattr(input_, TCSAFLUSH, &raw) != 0) {
    error = std::string("cannot set raw mode: ") + std::strerror(errno);
    Leave();
    return false;
  }
  saved.entered = 1;
  saved.active = 1;
  WriteBounded(saved.enter, saved.enterLength);
  lastTaken_ = std::chrono::steady_clock::now();
  refused_ = false;
  return true;
}

void Tty::Leave() {
  if (refused_ && std::chrono::steady_clock::now() - lastTaken_ >= kLongestStall) saved.stalled = 1;
  RestoreTerminal();
  saved.entered = 0;
  if (frames_ < 0) return;
  if (saved.stalled) {
    // Standard output and error, where they are this terminal, take the
    // descriptor that never waits: the lines still to come are dropped
    // rather than waited for without end.
    struct stat terminal {};
    fstat(frames_, &terminal);
    for (const int fd : {STDOUT_FILENO, STDERR_FILENO}) {
      struct stat other {};
      if (isatty(fd) && fstat(fd, &other) == 0 && other.st_rdev == terminal.st_rdev) dup2(frames_, fd);
    }
  }
  saved.frames = -1;
  close(frames_);
  frames_ = -1;
}

void Tty::Suspend() { RestoreTerminal(); }

void Tty::Resume() {
  if (saved.entered) TakeTerminal();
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

long Tty::WriteSome(const char* data, std::size_t size) {
  if (frames_ < 0) return Write(std::string(data, size)) ? static_cast<long>(size) : -1;
  for (;;) {
    const ssize_t n = write(frames_, data, size);
    if (n > 0) {
      lastTaken_ = std::chrono::steady_clock::now();
      refused_ = false;
    }
    if (n >= 0) return n;
    if (errno == EINTR) continue;
    if (errno == EAGAIN) {
      refused_ = true;
      return 0;
    }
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
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  action.sa_handler = OnNotedSignal;
  // Interrupted calls go on, but ppoll, which the signals are let in for.
  action.sa_flags = SA_RESTART;
  sigset_t noted;
  sigemptyset(&noted);
  for (std::size_t i = 0; i < kNotedCount; ++i) {
    sigaction(kNotedSignals[i], &action, &previousNoted[i]);
    sigaddset(&noted, kNotedSignals[i]);
  }
  pthread_sigmask(SIG_BLOCK, &noted, &previousMask_);
  waitMask_ = previousMask_;
  for (const int signal : kNotedSignals) sigdelset(&waitMask_, signal);

  action.sa_handler = OnEndingSignal;
  action.sa_flags = SA_RESETHAND | SA_NODEFER;
  ForEachEndingSignal([&](int signal) {
    sigaction(signal, &action, &previousEnding[signal]);
    // One ignored by whoever started the program stays ignored.
    if (previousEnding[signal].sa_handler == SIG_IGN) sigaction(signal, &previousEnding[signal], nullptr);
  });
  action.sa_handler = SIG_IGN;
  action.sa_flags = 0;
  sigaction(SIGPIPE, &action, &previousPipe);
}

Signals::~Signals() {
  // Signals still waiting come in while the handlers are still ours.
  pthread_sigmask(SIG_SETMASK, &previousMask_, nullptr);
  auto kept = [this](int signal) {
    if (!ending_) return false;
    for (const int keyboard : kKeyboardSignals) {
      if (keyboard == signal) return true;
    }
    return false;
  };
  for (std::size_t i = 0; i < kNotedCount; ++i) {
    if (!kept(kNotedSignals[i])) sigaction(kNotedSignals[i], &previousNoted[i], nullptr);
  }
  ForEachEndingSignal([&](int signal) {
    if (!kept(signal)) sigaction(signal, &previousEnding[signal], nullptr);
  });
  sigaction(SIGPIPE, &previousPipe, nullptr);
}

Signals::Noted Signals::Take() {
  Noted noted;
  noted.interrupt = notedInterrupt.exchange(0) != 0;
  noted.terminate = notedTerminate.exchange(0) != 0;
  noted.resize = notedResize.exchange(0) != 0;
  noted.suspend = notedSuspend.exchange(0) != 0;
  noted.resumed = notedResumed.exchange(0) != 0;
  return noted;
}

bool Signals::terminating() const { return notedTerminate != 0; }

void Signals::Stop(bool wholeGroup) {
  struct sigaction stop {};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  struct sigaction ours {};
  sigaction(SIGTSTP, &stop, &ours);
  if (wholeGroup) {
    kill(0, SIGTSTP);
  } else {
    raise(SIGTSTP);
  }
  // The SIGTSTP waits, blocked: let it in, and the SIGCONT that ends the stop.
  sigset_t both;
  sigemptyset(&both);
  sigaddset(&both, SIGTSTP);
  sigaddset(&both, SIGCONT);
  pthread_sigmask(SIG_UNBLOCK, &both, nullptr);  // stops here until continued
  pthread_sigmask(SIG_BLOCK, &both, nullptr);
  sigaction(SIGTSTP, &ours, nullptr);
  notedResumed = 0;  // the caller takes the terminal again in any case
}

void Signals::Ending() {
  ending_ = true;
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  for (const int signal : kKeyboardSignals) sigaction(signal, &ignore, nullptr);
}

}  // namespace host::terminal
