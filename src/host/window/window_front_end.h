// The emulated PC in a window: the window's events taken while the real-time
// host waits (keys go to the PC keyboard, as the keyboard interrupt would
// take them), and the newest frame shown at most once per refresh of the
// monitor. Presenting never waits for the monitor, so the program runs at
// the VGA's 70 Hz whatever the monitor does.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "host/real_time_host.h"
#include "pc/machine.h"

struct _XDisplay;

namespace host::window {

class SdlKeyboard;

class WindowFrontEnd final : public RealTimeFrontEnd {
 public:
  WindowFrontEnd();
  ~WindowFrontEnd() override;

  // Shows `machine` in the window from now on. The window, its renderer
  // (logical size 720x400) and the streaming texture frames are drawn into
  // (720x400, XRGB8888) stay the caller's. A key already held (the one that
  // started the program) shows on port 60h until it is released.
  void Start(pc::Machine& machine, SDL_Window* window, SDL_Renderer* renderer, SDL_Texture* texture);

  // Takes the window's events until `until` or the first key. Closing the
  // window types Ctrl-Break.
  void WaitForInput(pc::Machine& machine, WallTime until) override;
  void Present(pc::Machine& machine, std::uint64_t frame) override;
  void Finish(pc::Machine& machine) override;
  // The first time the program waits for a key, its picture gives the
  // window its icon.
  void KeyboardWaits(pc::Machine& machine) override;

  // Alt+Enter and F11 switch between the window and the whole screen
  // (desktop fullscreen); the program never sees them.
  static bool TogglesFullscreen(const SDL_Keysym& key);

 private:
  using Clock = WallClock;
  struct HeldKey {
    unsigned keycode;  // the X server's
    std::uint8_t scanCode;
  };

  // Takes the window's events; true when a key reached the keyboard.
  bool TakeEvents(pc::Machine& machine);
  bool EventsMayWait() const;
  // Sleeps until `until` or until the X server sends something.
  void SleepUntil(Clock::time_point until) const;
  bool Handle(pc::Machine& machine, const SDL_Event& event);
  void ToggleFullscreen();
  void SetIcon(pc::Machine& machine);
  void PresentIfDue(Clock::time_point now);
  void ReadRefreshRate();
  void FindHeldKeys(pc::Machine& machine);
  void PollHeldKeys(pc::Machine& machine, Clock::time_point now);

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  _XDisplay* x11_ = nullptr;  // SDL's connection, when the window is an X window
  std::unique_ptr<SdlKeyboard> keyboard_;
  std::vector<std::uint32_t> picture_;  // for a texture whose rows are padded
  std::uint64_t lastFrame_ = 0;         // the frame presented last
  bool iconSet_ = false;

  Clock::time_point lastPump_;  // when the events were last taken

  Clock::duration refreshInterval_;
  Clock::time_point nextPresent_;
  bool presentWanted_ = true;

  std::vector<HeldKey> heldAtStart_;  // not seen going down by the window
  Clock::time_point lastHeldPoll_;
};

}  // namespace host::window
