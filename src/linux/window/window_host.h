// The emulated PC in a window, on the real clock: emulated time drives
// everything and the host only keeps it level with the wall clock. Between
// its sleeps it takes the window's events (keys go to the PC keyboard, as the
// keyboard interrupt would take them) and shows the newest frame, at most
// once per refresh of the monitor. Presenting never waits for the monitor,
// so the program runs at the VGA's 70 Hz whatever the monitor does.
#pragma once

#include <SDL.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "linux/wall_clock.h"
#include "linux/window/picture_inputs.h"
#include "pc/clock.h"
#include "pc/machine.h"

struct _XDisplay;

namespace zenobra {

class PcKeyboard;

class WindowHost final : public pc::Host {
 public:
  WindowHost();
  ~WindowHost() override;

  // Shows `machine` in the window from now on, which is emulated time 0.
  // The window, its renderer (logical size 720x400) and the streaming
  // texture frames are drawn into (720x400, XRGB8888) stay the caller's. A
  // key already held (the one that started the program) shows on port 60h
  // until it is released.
  void Start(pc::Machine& machine, SDL_Window* window, SDL_Renderer* renderer, SDL_Texture* texture);

  void Pace(pc::Machine& machine, pc::Dots when) override;
  void FrameShown(pc::Machine& machine, std::uint64_t frame) override;
  void KeyboardIdle(pc::Machine& machine) override;

 private:
  using Clock = std::chrono::steady_clock;  // CLOCK_MONOTONIC, as WallClock's
  struct HeldKey {
    unsigned keycode;  // the X server's
    std::uint8_t scanCode;
  };

  Clock::time_point WallOf(pc::Dots when) const;
  // Sleeps until `deadline`, presenting when a present falls due.
  void SleepUntil(pc::Machine& machine, Clock::time_point deadline);
  // Takes the window's events, if there may be any and it has been a while.
  void PumpIfDue(pc::Machine& machine, Clock::time_point now);
  bool EventsMayWait() const;
  void Handle(pc::Machine& machine, const SDL_Event& event);
  void PresentIfDue(Clock::time_point now);
  void ReadRefreshRate();
  void FindHeldKeys(pc::Machine& machine);
  void PollHeldKeys(pc::Machine& machine, Clock::time_point now);

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  _XDisplay* x11_ = nullptr;  // SDL's connection, when the window is an X window
  std::unique_ptr<PcKeyboard> keyboard_;
  std::optional<WallClock> clock_;
  PictureInputs drawn_;
  std::vector<std::uint32_t> picture_;  // for a texture whose rows are padded

  Clock::time_point lastLook_;  // last asked whether events wait
  Clock::time_point lastPump_;  // last took them

  Clock::duration refreshInterval_;
  Clock::time_point nextPresent_;
  bool presentWanted_ = true;

  std::vector<HeldKey> heldAtStart_;  // not seen going down by the window
  Clock::time_point lastHeldPoll_;
};

}  // namespace zenobra
