// CPU time of `zenobra --window` under Xvfb, as a share of one core: idle
// in the menu, and during the fade to black that Esc starts (183 frames, a
// new palette every frame), and the frame rate of the fade and the closing
// slide. Run with the path of zenobra; each SDL render driver named after it
// is measured in turn, as what SDL draws the window's surface with
// (SDL_FRAMEBUFFER_ACCELERATION; default: zenobra's own choice, the X
// server's shared memory, and OpenGL, which under Xvfb is drawn by Mesa's
// llvmpipe on the processor).
//
//   window_cpu ./zenobra [opengl] [software] ...
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "xvfb.h"

using namespace host::testing;
using std::chrono::milliseconds;

namespace {

// User and system time of a process so far, in seconds.
double CpuSeconds(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string field;
  unsigned long long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14) utime = std::stoull(field);
    if (i == 15) stime = std::stoull(field);
  }
  return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The share of one core `pid` used over `span`.
double CpuShare(pid_t pid, milliseconds span) {
  const double before = CpuSeconds(pid);
  const auto start = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(span);
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return (CpuSeconds(pid) - before) / wall;
}

bool Measure(const std::string& zenobra, const std::string& driver) {
  Xvfb xvfb;
  if (!xvfb.ok()) {
    std::fprintf(stderr, "%s\n", xvfb.error().c_str());
    return false;
  }
  const TempDirectory temporary{"window"};
  const std::string& directory = temporary.path();
  session::ProcessSetup options = OnDisplay(directory, xvfb.display());
  options.stderrFile = directory + "/stderr.txt";
  if (!driver.empty()) options.environment.emplace_back("SDL_FRAMEBUFFER_ACCELERATION", driver);
  Process window({zenobra, "--window", "--scale", "1", "--trace", "trace.txt"}, options);
  if (WaitForWindow(xvfb.display(), "ZENOBRA", milliseconds(15000)).empty()) {
    std::fprintf(stderr, "no window: %s\n", ReadFile(directory + "/stderr.txt").c_str());
    return false;
  }
  std::this_thread::sleep_for(milliseconds(2000));  // the opening slide, then the menu
  const double idle = CpuShare(window.pid(), milliseconds(10000));
  const auto escape = std::chrono::steady_clock::now();
  RunProcess({"xdotool", "key", "Escape"}, OnDisplay(directory, xvfb.display()), milliseconds(5000));
  const double fade = CpuShare(window.pid(), milliseconds(2500));  // of the fade's 2.61 s
  const std::optional<int> status = window.Wait(milliseconds(10000));
  const double shutdown = std::chrono::duration<double>(std::chrono::steady_clock::now() - escape).count();
  // The frames from the Esc to the end: the fade and the closing slide.
  unsigned long escFrame = 0, lastFrame = 0;
  std::istringstream trace(ReadFile(directory + "/trace.txt"));
  for (std::string line; std::getline(trace, line);) {
    const unsigned long frame = std::stoul(line);
    if (line.find(" key 1B") != std::string::npos) escFrame = frame;
    lastFrame = frame;
  }
  std::printf("%-9s menu idle %4.2f %% of a core, fade to black %5.2f %%; Esc to the end %lu frames in %.2f s (%.1f Hz)\n",
              driver.empty() ? "(default)" : driver.c_str(), idle * 100, fade * 100, lastFrame - escFrame, shutdown,
              static_cast<double>(lastFrame - escFrame) / shutdown);
  return status == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s ZENOBRA [RENDER_DRIVER...]\n", argv[0]);
    return 2;
  }
  std::vector<std::string> drivers(argv + 2, argv + argc);
  if (drivers.empty()) drivers = {"", "opengl"};
  bool ok = true;
  char* zenobra = realpath(argv[1], nullptr);  // the window runs in a directory of its own
  if (zenobra == nullptr) {
    std::perror(argv[1]);
    return 2;
  }
  for (const std::string& driver : drivers) ok = Measure(zenobra, driver) && ok;
  std::free(zenobra);
  return ok ? 0 : 1;
}
