// The emulated PC in a window, on the real clock: emulated time drives
// everything and the host only keeps it level with the wall clock. While it
// waits it takes the window's events (keys go to the PC keyboard at once, as
// the keyboard interrupt would take them) and shows the newest frame at the
// monitor's refresh rate. Presenting never waits for the monitor, so the
// program runs at the VGA's 70 Hz whatever the monitor does.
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

namespace zenobra {

class PcKeyboard;

class WindowHost final : public pc::Host {
 public:
  // The window, its renderer (logical size 720x400) and the streaming
  // texture frames are drawn into (720x400, XRGB8888) stay the caller's.
  WindowHost(SDL_Window* window, SDL_Renderer* renderer, SDL_Texture* texture);
  ~WindowHost() override;

  // Emulated time 0 is now. A key already held (the one that started the
  // program) shows on port 60h until it is released.
  void Start(pc::Machine& machine);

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
  pc::Dots DotsAt(Clock::time_point wall) const;
  // Takes events and presents until `deadline`, or until a key is typed when
  // `untilKey`. Returns whether a key was typed.
  bool WaitUntil(pc::Machine& machine, Clock::time_point deadline, bool untilKey);
  void Pump(pc::Machine& machine);
  void Handle(pc::Machine& machine, const SDL_Event& event);
  void PresentIfDue(Clock::time_point now);
  void ReadRefreshRate();
  void FindHeldKeys(pc::Machine& machine);
  void PollHeldKeys(pc::Machine& machine, Clock::time_point now);

  SDL_Window* window_;
  SDL_Renderer* renderer_;
  SDL_Texture* texture_;
  std::unique_ptr<PcKeyboard> keyboard_;
  std::optional<WallClock> clock_;
  PictureInputs drawn_;
  std::vector<std::uint32_t> picture_;  // for a texture whose rows are padded

  Clock::time_point lastPump_;
  bool keyTyped_ = false;

  Clock::duration refreshInterval_;
  Clock::time_point nextPresent_;
  bool presentWanted_ = true;

  std::vector<HeldKey> heldAtStart_;  // not seen going down by the window
  Clock::time_point lastHeldPoll_;
};

}  // namespace zenobra
