// `zenobra --window`: the window around a session
// on the real clock.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "host/session.h"
#include "host/real_time_host.h"
#include "host/run_end.h"
#include "host/window/window_front_end.h"
#include "host/window/window_module.h"
#include "pc/keyboard.h"
#include "pc/dos.h"
#include "pc/vga.h"

namespace host::window {

namespace {

// The SDL library for the length of a run.
struct SdlVideo {
  bool ok = SDL_Init(SDL_INIT_VIDEO) == 0;
  ~SdlVideo() { SDL_Quit(); }
};

template <typename T, void (*Destroy)(T*)>
struct Owned {
  T* object;
  ~Owned() {
    if (object != nullptr) Destroy(object);
  }
};

// The largest whole scale at which the picture fits the usable part of the
// screen, at least 1.
int FittingScale(SDL_Rect& usable) {
  usable = SDL_Rect{0, 0, pc::kPictureWidth, pc::kPictureHeight};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return 1;
  const int scale = std::min(usable.w / pc::kPictureWidth, usable.h / pc::kPictureHeight);
  return scale < 1 ? 1 : scale;
}

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? "" : value;
}

int CannotShow(const std::string& why) { return Report(Refused("--window: " + why)); }

// Why the X display `name` cannot be opened, as its connection says; empty
// when it can be.
std::string WhyNoXDisplay(const std::string& name) {
  errno = 0;
  xcb_connection_t* connection = xcb_connect(name.c_str(), nullptr);
  const int failure = xcb_connection_has_error(connection);
  const int error = errno;
  xcb_disconnect(connection);
  switch (failure) {
    case 0: return "";
    case XCB_CONN_CLOSED_PARSE_ERR: return "not the name of a display";
    case XCB_CONN_CLOSED_INVALID_SCREEN: return "the display has no such screen";
    case XCB_CONN_ERROR: return error != 0 ? std::strerror(error) : "the X server does not answer";
    default: return "the X server refused the connection";
  }
}

// The title names the folder the application files go to, which a window
// started from the desktop has no other way to show.
std::string Title() {
  std::error_code error;
  const std::filesystem::path folder = std::filesystem::current_path(error);
  return error ? "ZENOBRA" : "ZENOBRA - files go to " + folder.string();
}

// The ways out that come from outside the window, taken as the terminal
// takes them: SIGINT is Ctrl-Break, as Ctrl-C is there; SIGTERM and SIGHUP
// end the run at once with 255, as does a lost connection to the X server
// (the terminal's hang-up). SDL's own signal handling is left out.
volatile std::sig_atomic_t interrupted = 0;
volatile std::sig_atomic_t terminated = 0;
bool displayLost = false;

void OnSignal(int signal) { (signal == SIGINT ? interrupted : terminated) = 1; }

// Xlib's default on a lost connection prints its own line and exits with 1;
// instead the connection is given up and the run ends as above.
int OnDisplayLost(Display*) { return 0; }
void OnDisplayLostExit(Display*, void*) { displayLost = true; }

class Signals {
 public:
  Signals() {
    interrupted = terminated = 0;
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < kSignals.size(); ++i) sigaction(kSignals[i], &action, &previous_[i]);
  }
  ~Signals() {
    for (std::size_t i = 0; i < kSignals.size(); ++i) sigaction(kSignals[i], &previous_[i], nullptr);
  }

 private:
  static constexpr std::array<int, 3> kSignals = {SIGINT, SIGTERM, SIGHUP};
  std::array<struct sigaction, 3> previous_;
};

class WaysOut final : public RealTimeFrontEnd {
 public:
  explicit WaysOut(WindowFrontEnd& window) : window_(window) {}
  void WaitForInput(pc::Machine& machine, WallTime until) override {
    if (!displayLost) window_.WaitForInput(machine, until);
    if (terminated || displayLost) machine.Exit(255);
    if (interrupted) {
      interrupted = 0;
      machine.keyboard().CtrlBreak();
    }
  }
  void Present(pc::Machine& machine, std::uint64_t frame) override {
    if (!displayLost) window_.Present(machine, frame);
  }
  void Finish(pc::Machine& machine) override {
    if (!displayLost) window_.Finish(machine);
  }
  void KeyboardWaits(pc::Machine& machine) override {
    if (!displayLost) window_.KeyboardWaits(machine);
  }

 private:
  WindowFrontEnd& window_;
};

}  // namespace

int RunInWindow(CommandLine& commandLine) {
  int scale = commandLine.scale.value_or(0);
  const std::string display = Environment("DISPLAY");
  const std::string wayland = Environment("WAYLAND_DISPLAY");
  if (display.empty() && wayland.empty()) return CannotShow("no display (neither DISPLAY nor WAYLAND_DISPLAY is set)");
  // Only the desktop's own display will do: SDL would otherwise go on to
  // the console's (KMS) or to none at all.
  if (Environment("SDL_VIDEODRIVER").empty()) {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, display.empty() ? "wayland" : wayland.empty() ? "x11" : "x11,wayland");
    // SDL says only "x11 not available" when the display cannot be opened.
    if (wayland.empty()) {
      const std::string why = WhyNoXDisplay(display);
      if (!why.empty()) return CannotShow("cannot open the display DISPLAY=" + display + ": " + why);
    }
  }
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // No waiting for the monitor, and a window that behaves as a desktop
  // window (the screen saver and the compositor keep working).
  SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");

  Signals signals;
  SdlVideo video;
  if (!video.ok) {
    const std::string which = display.empty() ? "WAYLAND_DISPLAY=" + wayland : "DISPLAY=" + display;
    return CannotShow("cannot open the display " + which + ": " + SDL_GetError());
  }
  // The session first: a file it cannot use is refused before a window opens.
  WindowFrontEnd frontEnd;
  WaysOut waysOut(frontEnd);
  RealTimeHost host(waysOut);
  const std::unique_ptr<Session> session = OpenSession(commandLine.session, host);
  if (!session) return kRefusedStatus;
  // The picture is drawn into the window's surface. On X11 that is the X
  // server's shared memory, which takes only the rectangles that changed
  // and needs no OpenGL (SDL would otherwise put a texture of the whole
  // window through a renderer at every update). Elsewhere SDL's own choice
  // stands; SDL_FRAMEBUFFER_ACCELERATION, when set, wins.
  if (std::strcmp(SDL_GetCurrentVideoDriver(), "x11") == 0) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // A scale too large for the screen is cut to the largest that fits.
  SDL_Rect usable;
  const int fitting = FittingScale(usable);
  if (scale > fitting) {
    Complain("--scale " + std::to_string(scale) + " is too large for the screen (" + std::to_string(usable.w) + "x" +
             std::to_string(usable.h) + "): using " + std::to_string(fitting));
    scale = fitting;
  }
  if (scale <= 0) scale = fitting;
  // The scale is in the desktop's points; on a HiDPI screen the drawable
  // has more pixels than that, and the picture takes the largest whole
  // scale of them that fits.
  Owned<SDL_Window, SDL_DestroyWindow> window{
      SDL_CreateWindow(Title().c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, pc::kPictureWidth * scale,
                       pc::kPictureHeight * scale, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI)};
  if (window.object == nullptr) {
    return CannotShow(std::string("cannot open a window: ") + SDL_GetError());
  }
  SDL_SetWindowMinimumSize(window.object, pc::kPictureWidth, pc::kPictureHeight);
  SDL_SysWMinfo windowSystem;
  SDL_VERSION(&windowSystem.version);
  if (SDL_GetWindowWMInfo(window.object, &windowSystem) == SDL_TRUE && windowSystem.subsystem == SDL_SYSWM_X11) {
    XSetIOErrorHandler(OnDisplayLost);
    XSetIOErrorExitHandler(windowSystem.info.x11.display, OnDisplayLostExit, nullptr);
  }
  // A resized window shows the picture at the largest whole scale that
  // fits, with black around it.
  if (SDL_GetWindowSurface(window.object) == nullptr) {
    return CannotShow(std::string("cannot draw in the window: ") + SDL_GetError());
  }
  SDL_StartTextInput();

  pc::Machine& machine = session->machine();
  frontEnd.Start(machine, window.object);
  host.Start(machine);
  RunEnd end = RunToEnd(*session);
  host.Finish(machine);
  if (displayLost) {
    end.lines.insert(end.lines.begin(), "--window: the connection to the display DISPLAY=" + display + " was lost");
    // Taking the window down would wait forever for the X server's answer.
    const int status = Report(end);
    std::fflush(nullptr);
    std::_Exit(status);
  }
  return Report(end);
}

}  // namespace host::window
