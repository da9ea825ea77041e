// The emulated PC shown in a terminal: the terminal's keys become the
// keyboard's key words, and the frames the adapter shows are drawn as
// character cells.
//
// The terminal never holds up the emulation. Frames go out as the terminal
// takes them; while one is still on its way, newer frames only replace the
// one waiting to follow it, so a slow terminal shows fewer frames, always
// the newest, and the last one whole.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/real_time_host.h"
#include "host/terminal/key_decoder.h"
#include "host/terminal/screen.h"
#include "host/terminal/tty.h"

namespace host::terminal {

class TerminalFrontEnd final : public RealTimeFrontEnd {
 public:
  TerminalFrontEnd(Tty& tty, Signals& signals, ColourMode mode);
  // A terminal with the colours, sequences and character set of `capabilities`.
  TerminalFrontEnd(Tty& tty, Signals& signals, const Capabilities& capabilities);

  // Takes keys and signals, and writes what the terminal takes of the
  // frames, until `until` or the first key. SIGINT is Ctrl-Break; SIGTERM,
  // SIGHUP and a terminal that has gone end the run with exit code 255.
  // Ctrl-Z and SIGTSTP suspend: the terminal is given back and the process
  // stops; when it continues (after any stop, SIGSTOP's too) the terminal
  // is taken again and drawn anew.
  void WaitForInput(pc::Machine& machine, WallTime until) override;
  void Present(pc::Machine& machine, std::uint64_t frame) override;
  // Writes the newest frame whole, waiting for the terminal up to a few
  // seconds (none after SIGTERM, SIGHUP or a terminal that has gone).
  void Finish(pc::Machine& machine) override;

  std::uint64_t bytesWritten() const { return bytesWritten_; }
  // Ctrl-C (or SIGINT) has been given to the program as Ctrl-Break.
  bool breakTyped() const { return breakTyped_; }

 private:
  // Each true when a key (or Ctrl-Break) reached the keyboard.
  bool TakeInput(pc::Machine& machine);
  bool Type(pc::Machine& machine);
  bool TakeSignals(pc::Machine& machine);
  void FollowSize();
  // Writes what the terminal takes of the output; when all of it is out,
  // encodes the newest frame if one waits. False when the terminal has gone.
  bool Send();
  // Sends the frame on its way and the newest, waiting for the terminal up
  // to `bound`, less when it takes nothing for Tty::kLongestStall or
  // SIGTERM or SIGHUP comes.
  void SendAll(std::chrono::nanoseconds bound);
  // Gives the terminal back and stops (the whole process group for Ctrl-Z);
  // back, takes it again.
  void Suspend(bool wholeGroup);
  void Resume();
  [[noreturn]] void End(pc::Machine& machine);

  Tty& tty_;
  Signals& signals_;
  KeyDecoder decoder_;
  ScreenEncoder encoder_;
  std::vector<std::uint16_t> keys_;

  CellGrid newest_{};           // the newest frame presented
  bool newestWaiting_ = false;  // and not yet encoded
  bool sizeKnown_ = false;
  std::string output_;          // an encoded frame on its way
  std::size_t outputSent_ = 0;
  std::uint64_t bytesWritten_ = 0;
  bool breakTyped_ = false;
  bool ended_ = false;  // by a signal or a terminal that has gone
};

}  // namespace host::terminal
