// `zenobra --window`: the window, its renderer and texture around a session
// on the real clock.
#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>

#include "linux/frontends.h"
#include "linux/session.h"
#include "linux/window/window_host.h"
#include "pc/vga.h"

namespace zenobra {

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
int FittingScale() {
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return 1;
  const int scale = std::min(usable.w / pc::kPictureWidth, usable.h / pc::kPictureHeight);
  return scale < 1 ? 1 : scale;
}

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? "" : value;
}

int NoDisplay(const char* why) {
  std::fprintf(stderr, "zenobra: --window: %s\n", why);
  return 2;
}

}  // namespace

int RunWindow(const SessionOptions& options, int scale) {
  const std::string display = Environment("DISPLAY");
  const std::string wayland = Environment("WAYLAND_DISPLAY");
  if (display.empty() && wayland.empty()) return NoDisplay("no display (neither DISPLAY nor WAYLAND_DISPLAY is set)");
  // Only the desktop's own display will do: SDL would otherwise go on to
  // the console's (KMS) or to none at all.
  if (Environment("SDL_VIDEODRIVER").empty()) {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, display.empty() ? "wayland" : wayland.empty() ? "x11" : "x11,wayland");
  }
  // Whole pixels, no waiting for the monitor, and a window that behaves as
  // a desktop window (the screen saver and the compositor keep working).
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
  SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");

  SdlVideo video;
  if (!video.ok) {
    const std::string which = display.empty() ? "WAYLAND_DISPLAY=" + wayland : "DISPLAY=" + display;
    return NoDisplay(("cannot open the display (" + which + "): " + SDL_GetError()).c_str());
  }
  if (scale <= 0) scale = FittingScale();
  Owned<SDL_Window, SDL_DestroyWindow> window{
      SDL_CreateWindow("ZENOBRA", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, pc::kPictureWidth * scale,
                       pc::kPictureHeight * scale, SDL_WINDOW_RESIZABLE)};
  if (window.object == nullptr) {
    std::fprintf(stderr, "zenobra: --window: cannot open a window: %s\n", SDL_GetError());
    return 2;
  }
  SDL_SetWindowMinimumSize(window.object, pc::kPictureWidth, pc::kPictureHeight);
  Owned<SDL_Renderer, SDL_DestroyRenderer> renderer{SDL_CreateRenderer(window.object, -1, 0)};
  if (renderer.object == nullptr) {
    renderer.object = SDL_CreateRenderer(window.object, -1, SDL_RENDERER_SOFTWARE);
  }
  if (renderer.object == nullptr) {
    std::fprintf(stderr, "zenobra: --window: cannot draw in the window: %s\n", SDL_GetError());
    return 2;
  }
  // A resized window shows the picture at the largest whole scale that
  // fits, with black around it.
  SDL_RenderSetLogicalSize(renderer.object, pc::kPictureWidth, pc::kPictureHeight);
  SDL_RenderSetIntegerScale(renderer.object, SDL_TRUE);
  Owned<SDL_Texture, SDL_DestroyTexture> texture{SDL_CreateTexture(renderer.object, SDL_PIXELFORMAT_XRGB8888,
                                                                   SDL_TEXTUREACCESS_STREAMING, pc::kPictureWidth,
                                                                   pc::kPictureHeight)};
  if (texture.object == nullptr) {
    std::fprintf(stderr, "zenobra: --window: cannot draw in the window: %s\n", SDL_GetError());
    return 2;
  }
  SDL_StartTextInput();

  WindowHost host(window.object, renderer.object, texture.object);
  std::optional<Session> session;
  try {
    session.emplace(options, host);
  } catch (const std::runtime_error& error) {
    std::fprintf(stderr, "zenobra: %s\n", error.what());
    return 2;
  }
  host.Start(session->machine());
  try {
    return session->Run();
  } catch (const pc::ProgramEnded& ended) {
    session->Finish();
    return ended.exitCode;
  }
}

}  // namespace zenobra
