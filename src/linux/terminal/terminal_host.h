// The host that shows the emulated PC in a terminal on the real clock:
// emulated time follows the wall clock, the terminal's keys become the
// keyboard's key words, and every frame the adapter shows is drawn in the
// terminal as character cells.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "linux/terminal/key_decoder.h"
#include "linux/terminal/screen.h"
#include "linux/terminal/tty.h"
#include "pc/machine.h"

namespace zenobra::terminal {

class TerminalHost final : public pc::Host {
 public:
  TerminalHost(Tty& tty, Signals& signals, ColourMode mode);

  // Sleeps until the wall clock reaches `when`, taking keys and signals
  // meanwhile. Throws pc::ProgramEnded{255} after SIGTERM or SIGHUP, or
  // when the terminal has gone.
  void Pace(pc::Machine& machine, pc::Dots when) override;
  // Draws the frame the adapter now shows (what changed of it).
  void FrameShown(pc::Machine& machine, std::uint64_t frame) override;
  // Lets time pass to the next frame; keys typed meanwhile are in the
  // keyboard's buffer when it returns.
  void KeyboardIdle(pc::Machine& machine) override;

  std::uint64_t bytesWritten() const { return bytesWritten_; }

 private:
  using Clock = std::chrono::steady_clock;
  void Start(pc::Machine& machine);
  Clock::time_point WallTime(pc::Dots when) const;
  // Polls the terminal and the signals until `until` (or just once when it
  // has passed), typing what comes in.
  void Service(pc::Machine& machine, Clock::time_point until);
  void TakeInput(pc::Machine& machine);
  void TakeSignals(pc::Machine& machine);
  void Type(pc::Machine& machine);
  void FollowSize();
  [[noreturn]] void End(pc::Machine& machine);

  Tty& tty_;
  Signals& signals_;
  KeyDecoder decoder_;
  ScreenEncoder encoder_;
  ViewInputs view_;
  CellGrid cells_{};
  std::string output_;
  std::vector<std::uint16_t> keys_;

  bool started_ = false;
  Clock::time_point wallStart_{};    // the wall time of emulated time 0
  pc::Dots paced_ = 0;               // emulated time already allowed to run
  Clock::time_point lastPoll_{};     // when the terminal was last looked at
  Clock::time_point escapeDeadline_{};  // when a held Esc is taken as the Esc key
  Clock::time_point lastDrawn_{};
  std::uint64_t bytesWritten_ = 0;
};

}  // namespace zenobra::terminal
