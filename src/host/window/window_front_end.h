// The emulated PC in a window: the window's events taken while the real-time
// host waits (keys go to the PC keyboard, as the keyboard interrupt would
// take them), and the newest frame shown at most once per refresh of the
// monitor. Presenting never waits for the monitor, so the program runs at
// the VGA's 70 Hz whatever the monitor does.
//
// The picture is drawn straight into the window's surface (on X11 the X
// server's shared memory), enlarged by the largest whole scale that fits,
// and only the cells that changed are drawn and handed on. While nothing
// happens the front end sleeps on the X server's connection alone.
#pragma once

#include <SDL.h>
#include <signal.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "host/real_time_host.h"
#include "pc/machine.h"
#include "pc/picture_inputs.h"

struct _XDisplay;

namespace host::window {

class SdlKeyboard;

class WindowFrontEnd final : public RealTimeFrontEnd {
 public:
  WindowFrontEnd();
  ~WindowFrontEnd() override;

  // Shows `machine` in the window from now on; the window stays the
  // caller's. A key already held (the one that started the program) shows
  // on port 60h until it is released.
  void Start(pc::Machine& machine, SDL_Window* window);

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
  // Whether SDL is to be asked for events without the X server having sent
  // anything.
  bool PumpDue(Clock::time_point now) const;
  // Sleeps until `until` at the latest (not at all when it has passed);
  // true when the X server sent something; `interrupted` when a signal came
  // or the connection was lost (the wait's caller acts on them).
  bool Wait(Clock::time_point until, bool& interrupted) const;
  bool Handle(pc::Machine& machine, const SDL_Event& event);
  void ToggleFullscreen();
  void SetIcon(pc::Machine& machine);
  // The window's surface, the scale and the picture's place in it, after a
  // new size: the window is cleared and the picture drawn whole.
  void Layout();
  void Draw(pc::Machine& machine, std::uint64_t frame);
  void PresentIfDue(Clock::time_point now);
  void ReadRefreshRate();
  void FindHeldKeys(pc::Machine& machine);
  void PollHeldKeys(pc::Machine& machine, Clock::time_point now);

  SDL_Window* window_ = nullptr;
  _XDisplay* x11_ = nullptr;  // SDL's connection, when the window is an X window
  sigset_t waitMask_;         // the mask before Start: in force inside the waits
  std::unique_ptr<SdlKeyboard> keyboard_;
  std::uint64_t lastFrame_ = 0;  // the frame presented last
  bool iconSet_ = false;

  Clock::time_point lastPump_;   // when the events were last taken
  Clock::time_point lastEvent_;  // when the last came
  bool inputMethod_ = false;     // SDL may be talking to an input method

  // Where the picture is drawn: the window's surface, or (when the surface
  // is smaller than the picture or has another pixel format) `offscreen_`,
  // copied into it.
  bool laidOut_ = false;
  SDL_Surface* surface_ = nullptr;
  SDL_Surface* offscreen_ = nullptr;
  int scale_ = 1;
  SDL_Rect picture_{};  // in the window's surface
  pc::PictureInputs drawn_;
  SDL_Rect changed_{};  // of the window's surface, not yet shown

  Clock::duration refreshInterval_;
  Clock::time_point nextPresent_;

  std::vector<HeldKey> heldAtStart_;  // not seen going down by the window
  Clock::time_point lastHeldPoll_;
};

}  // namespace host::window
