// The emulated PC on the real clock, under every front end that shows it to a
// person (and under the headless runner's real clock): emulated time held
// level with the wall clock, input taken while it waits, and the frames the
// adapter shows handed to the front end when they look different.
//
// A front end only waits for input and shows frames (RealTimeFrontEnd); how
// far emulated time may run ahead, how far it may fall behind and which
// frames are shown is decided here, once for all of them.
#pragma once

#include <chrono>
#include <cstdint>

#include "pc/clock.h"
#include "pc/machine.h"
#include "pc/picture_inputs.h"

namespace host {

using WallClock = std::chrono::steady_clock;  // CLOCK_MONOTONIC
using WallTime = WallClock::time_point;

// Emulated time as wall-clock time and back, at the dot clock's rate,
// rounded down.
std::chrono::nanoseconds DotsToWallTime(pc::Dots dots);
pc::Dots WallTimeToDots(std::chrono::nanoseconds time);

// One frame of the VGA on the wall clock: 14.268 ms.
extern const std::chrono::nanoseconds kFrameTime;

// What a front end does on the real clock.
class RealTimeFrontEnd {
 public:
  virtual ~RealTimeFrontEnd() = default;

  // Waits for input until `until` at the latest (only looks when it has
  // passed; WallTime::max() while nothing on the screen can change) and
  // returns as soon as some came: keys go into the machine's
  // keyboard as the keyboard interrupt would put them there; a run the
  // user ends (a signal, a closed window) ends through machine.Exit(255).
  // Meanwhile goes on showing what Present gave it, never waiting for the
  // display.
  virtual void WaitForInput(pc::Machine& machine, WallTime until) = 0;

  // The adapter shows frame `frame` (its display has just started), and it
  // looks different from the frame presented before. Takes it to be shown
  // as soon as the display can; never waits for the display.
  virtual void Present(pc::Machine& machine, std::uint64_t frame) = 0;

  // The run ends: the frame presented last is shown whole, waiting for the
  // display if it must (for a while, not forever).
  virtual void Finish(pc::Machine& machine) { (void)machine; }

  // The BIOS waits for a key (the program is at rest), before input is
  // looked for.
  virtual void KeyboardWaits(pc::Machine& machine) { (void)machine; }
};

class RealTimeHost final : public pc::Host {
 public:
  explicit RealTimeHost(RealTimeFrontEnd& frontEnd) : frontEnd_(frontEnd) {}

  // The machine's present emulated time is now on the wall clock. The first
  // call of the host does it when nobody did before.
  void Start(pc::Machine& machine);

  // Sleeps until the wall clock reaches `when`, taking input meanwhile.
  void Pace(pc::Machine& machine, pc::Dots when) override;
  // Presents the frame when it looks different from the one before.
  void FrameShown(pc::Machine& machine, std::uint64_t frame) override;
  // Waits for a key until the next display start, as the BIOS's wait does
  // (the retrace on the way passes); a key that comes ends the wait at once,
  // as its interrupt would, so the program sees it within the frame it was
  // typed in. Once the waiting program's picture is shown, the wait goes on
  // to the first frame that can look different (the blinking cursor or
  // text), or until a key if none can: the frames between pass at once when
  // it ends, as many as went by.
  void KeyboardIdle(pc::Machine& machine) override;
  // Looks for input if it was not looked for a while (a Ctrl-C behind a
  // long type-ahead is seen while the program works through it).
  void KeyTaken(pc::Machine& machine) override;
  // While a long wait's frames pass, the first that can look different.
  std::uint64_t NextBusyFrame(pc::Machine& machine) override;

  // The run has ended: the adapter's last frame is presented if it was
  // skipped, and shown whole before the caller takes the display away.
  void Finish(pc::Machine& machine);

  // The wall-clock time of emulated time `when`.
  WallTime WallTimeOf(pc::Dots when) const;

 private:
  // Takes input until the wall clock reaches `until`.
  void WaitUntil(pc::Machine& machine, WallTime until);
  void LookForInput(pc::Machine& machine, WallTime until);

  RealTimeFrontEnd& frontEnd_;
  pc::PictureInputs presented_;
  bool started_ = false;
  WallTime wallStart_{};        // the wall time of emulated time 0
  pc::Dots paced_ = 0;          // emulated time already allowed to run
  WallTime lastLook_{};         // when input was last looked for
  WallTime lastPresented_{};
  bool framesShown_ = false;
  std::uint64_t lastFrame_ = 0;  // the adapter's last frame
  std::uint64_t lastLooked_ = 0;  // the frame FrameShown last compared with the one presented
  // The frame whose display start the program's key wait has reached
  // (kNotWaiting when it has taken a key since).
  static constexpr std::uint64_t kNotWaiting = ~std::uint64_t{0};
  std::uint64_t waitedTo_ = kNotWaiting;
  std::uint64_t quietUntil_ = 0;  // frames before it pass without a look
};

}  // namespace host
