// Bytes and CPU of the terminal front end over a whole session, through a
// pty of 80x25: the opening slide, the menu at rest, a form's slide, keys
// typed in a field, the white flash and its fade, the fade to black and the
// closing slide.
//
//   terminal_bench ZENOBRA [truecolor|256]
//
// Frames are counted by their synchronized-output marks (one per frame that
// changed anything); CPU is the program's own, from /proc/PID/schedstat.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

int master = -1;
pid_t child = -1;
double lastCpu = 0;  // what the program had used when last seen

// CPU time the program has used, in seconds: the scheduler's own count in
// nanoseconds (the first field of /proc/PID/schedstat), finer than the
// clock ticks of /proc/PID/stat.
double CpuSeconds() {
  std::ifstream schedstat("/proc/" + std::to_string(child) + "/schedstat");
  double nanoseconds = 0;
  if (!(schedstat >> nanoseconds)) return lastCpu;
  lastCpu = nanoseconds / 1e9;
  return lastCpu;
}

struct Phase {
  std::string bytes;
  double seconds = 0;
  double cpu = 0;
  int Frames() const {
    int frames = 0;
    for (std::size_t at = bytes.find("\x1b[?2026h"); at != std::string::npos; at = bytes.find("\x1b[?2026h", at + 1)) {
      ++frames;
    }
    return frames;
  }
};

// Reads the pty until `quiet` passes without a byte (or `longest` in all).
Phase ReadUntilQuiet(milliseconds quiet, milliseconds longest) {
  Phase phase;
  const Clock::time_point start = Clock::now();
  const double cpuStart = CpuSeconds();
  Clock::time_point last = start;
  char buffer[65536];
  for (;;) {
    const Clock::time_point now = Clock::now();
    if (now - last >= quiet || now - start >= longest) break;
    pollfd in{master, POLLIN, 0};
    const int wait = static_cast<int>(std::chrono::duration_cast<milliseconds>(quiet - (now - last)).count());
    if (poll(&in, 1, wait > 0 ? wait : 0) > 0) {
      const ssize_t n = read(master, buffer, sizeof buffer);
      if (n <= 0) break;
      phase.bytes.append(buffer, static_cast<std::size_t>(n));
      last = Clock::now();
    }
  }
  phase.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  phase.cpu = CpuSeconds() - cpuStart;
  return phase;
}

// Reads for exactly `length`.
Phase ReadFor(milliseconds length) {
  Phase phase;
  const Clock::time_point start = Clock::now();
  const double cpuStart = CpuSeconds();
  char buffer[65536];
  for (;;) {
    const auto left = length - std::chrono::duration_cast<milliseconds>(Clock::now() - start);
    if (left.count() <= 0) break;
    pollfd in{master, POLLIN, 0};
    if (poll(&in, 1, static_cast<int>(left.count())) > 0) {
      const ssize_t n = read(master, buffer, sizeof buffer);
      if (n <= 0) break;
      phase.bytes.append(buffer, static_cast<std::size_t>(n));
    }
  }
  phase.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  phase.cpu = CpuSeconds() - cpuStart;
  return phase;
}

void Type(const std::string& keys) {
  if (write(master, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) std::perror("write");
}

void Report(const char* name, const Phase& phase, int expectedFrames = 0) {
  const int frames = phase.Frames();
  std::printf("%-34s %9zu bytes %5d frames", name, phase.bytes.size(), frames);
  if (frames > 0) std::printf(" %7zu bytes/frame", phase.bytes.size() / static_cast<std::size_t>(frames));
  if (expectedFrames > 0) std::printf(" (%zu per step of %d)", phase.bytes.size() / static_cast<std::size_t>(expectedFrames), expectedFrames);
  std::printf("  %5.2f s  CPU %5.2f%%\n", phase.seconds, phase.seconds > 0 ? 100.0 * phase.cpu / phase.seconds : 0.0);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s ZENOBRA [truecolor|256]\n", argv[0]);
    return 2;
  }
  const bool truecolor = argc < 3 || std::strcmp(argv[2], "256") != 0;
  char* program = realpath(argv[1], nullptr);  // the run is in a directory of its own
  if (program == nullptr) {
    std::perror(argv[1]);
    return 2;
  }
  char directory[] = "/tmp/zenobra-terminal-bench-XXXXXX";
  if (mkdtemp(directory) == nullptr) return 1;

  winsize size{};
  size.ws_col = 80;
  size.ws_row = 25;
  child = forkpty(&master, nullptr, nullptr, &size);
  if (child < 0) {
    std::perror("forkpty");
    return 1;
  }
  if (child == 0) {
    if (chdir(directory) != 0) _exit(126);
    setenv("TERM", "xterm-256color", 1);
    if (truecolor) {
      setenv("COLORTERM", "truecolor", 1);
    } else {
      unsetenv("COLORTERM");
    }
    execl(program, program, static_cast<char*>(nullptr));
    _exit(127);
  }

  std::printf("zenobra in an 80x25 pty, %s\n", truecolor ? "truecolor (COLORTERM=truecolor)" : "256 colours");
  long long total = 0;
  double totalCpu = 0;
  double totalSeconds = 0;
  auto add = [&](const Phase& phase) {
    total += static_cast<long long>(phase.bytes.size());
    totalCpu += phase.cpu;
    totalSeconds += phase.seconds;
  };

  const Phase opening = ReadUntilQuiet(milliseconds(500), milliseconds(10000));
  Report("start and opening slide", opening, 51);
  add(opening);

  const Phase idle = ReadFor(milliseconds(10000));
  Report("menu at rest, 10 s", idle);
  add(idle);

  Type("\r");  // the coder form
  const Phase slide = ReadUntilQuiet(milliseconds(500), milliseconds(10000));
  Report("form slide", slide, 51);
  add(slide);

  Phase keys;
  const int typed = 30;
  for (int i = 0; i < typed; ++i) {
    Type(std::string(1, static_cast<char>('a' + i % 26)));
    const Phase one = ReadFor(milliseconds(100));
    keys.bytes += one.bytes;
    keys.seconds += one.seconds;
    keys.cpu += one.cpu;
  }
  Report("30 keys typed in a field", keys);
  std::printf("%-34s %9zu bytes\n", "  per key", keys.bytes.size() / typed);
  add(keys);

  // The rest of the form's fields, then Enter to go on.
  std::string answers = "\r";
  for (int field = 1; field < 16; ++field) answers += "x\r";
  Type(answers);
  const Phase fields = ReadUntilQuiet(milliseconds(300), milliseconds(5000));
  add(fields);
  Type("\r");
  const Phase flash = ReadUntilQuiet(milliseconds(500), milliseconds(10000));
  Report("white flash and fade from white", flash, 184);
  add(flash);

  Type("\x1b");
  const Phase closing = ReadUntilQuiet(milliseconds(500), milliseconds(10000));
  Report("fade to black and closing slide", closing, 183 + 51);
  add(closing);

  int status = 0;
  for (int i = 0; i < 100 && waitpid(child, &status, WNOHANG) == 0; ++i) usleep(50000);
  if (waitpid(child, &status, WNOHANG) == 0) {
    kill(child, SIGTERM);
    waitpid(child, &status, 0);
  }
  std::printf("%-34s %9lld bytes  %5.2f s  CPU %5.2f%% of a core on average\n", "whole session", total, totalSeconds,
              totalSeconds > 0 ? 100.0 * totalCpu / totalSeconds : 0.0);
  std::printf("exit status %d\n", WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
  std::error_code ignored;
  std::filesystem::remove_all(directory, ignored);
  return 0;
}
