#include "host/terminal/terminal_front_end.h"

#include <poll.h>
#include <signal.h>
#include <time.h>

#include <algorithm>
#include <type_traits>

#include "pc/keyboard.h"

namespace host::terminal {
namespace {

using std::chrono::nanoseconds;

static_assert(std::is_same_v<KeyDecoder::Clock, WallClock>, "the decoder's clock is the wall clock");
// The last frame waits at most this long for a slow terminal, and
// Tty::kLongestStall for one that takes nothing (its window frozen, its
// link stalled): the run ends in any case.
constexpr nanoseconds kLongestFinish = std::chrono::seconds(5);

timespec Timeout(nanoseconds wait) {
  if (wait < nanoseconds(0)) wait = nanoseconds(0);
  return timespec{static_cast<time_t>(wait.count() / 1000000000), static_cast<long>(wait.count() % 1000000000)};
}

}  // namespace

TerminalFrontEnd::TerminalFrontEnd(Tty& tty, Signals& signals, ColourMode mode)
    : tty_(tty), signals_(signals), encoder_(mode) {}

TerminalFrontEnd::TerminalFrontEnd(Tty& tty, Signals& signals, const Capabilities& capabilities)
    : tty_(tty), signals_(signals), encoder_(capabilities) {
  if (!capabilities.utf8Input) decoder_.UseSingleByteCharset(capabilities.typed);
}

void TerminalFrontEnd::WaitForInput(pc::Machine& machine, WallTime until) {
  if (!sizeKnown_) FollowSize();
  for (;;) {
    if (!Send()) End(machine);
    const WallTime now = WallClock::now();
    WallTime wakeAt = until;
    if (decoder_.pending()) wakeAt = std::min(wakeAt, decoder_.deadline());
    const timespec timeout = Timeout(std::chrono::duration_cast<nanoseconds>(wakeAt - now));
    // Input is read whatever waits already, so that Ctrl-C is seen however
    // much is typed. The signals come in during the wait only, and end it.
    const bool outputWaiting = outputSent_ < output_.size();
    pollfd fds[2] = {{tty_.inputFd(), POLLIN, 0}, {outputWaiting ? tty_.frameFd() : -1, POLLOUT, 0}};
    const int ready = ppoll(fds, 2, &timeout, signals_.waitMask());
    bool typed = TakeSignals(machine);
    if (ready > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) typed = TakeInput(machine) || typed;
    // Only once what came has been read is a held Esc decided.
    if (decoder_.pending() && WallClock::now() >= decoder_.deadline()) {
      decoder_.Expire(WallClock::now(), keys_);
      typed = Type(machine) || typed;
    }
    if (typed || WallClock::now() >= until) return;
  }
}

void TerminalFrontEnd::Present(pc::Machine& machine, std::uint64_t frame) {
  ShownCells(machine.vga(), frame, newest_);
  newestWaiting_ = true;
  if (!Send()) End(machine);
}

void TerminalFrontEnd::Finish(pc::Machine&) {
  signals_.Ending();
  if (!ended_) SendAll(kLongestFinish);
}

void TerminalFrontEnd::SendAll(nanoseconds bound) {
  const WallTime deadline = WallClock::now() + bound;
  WallTime stalledAt = WallClock::now() + Tty::kLongestStall;
  while (!signals_.terminating()) {
    const std::uint64_t before = bytesWritten_;
    if (!Send() || outputSent_ == output_.size()) return;
    const WallTime now = WallClock::now();
    if (bytesWritten_ != before) stalledAt = now + Tty::kLongestStall;
    const WallTime giveUp = std::min(deadline, stalledAt);
    if (now >= giveUp) return;
    const timespec timeout = Timeout(std::chrono::duration_cast<nanoseconds>(giveUp - now));
    pollfd out{tty_.frameFd(), POLLOUT, 0};
    ppoll(&out, 1, &timeout, signals_.waitMask());
  }
}

bool TerminalFrontEnd::Send() {
  for (;;) {
    if (outputSent_ == output_.size()) {
      output_.clear();
      outputSent_ = 0;
      if (!newestWaiting_) return true;
      newestWaiting_ = false;
      encoder_.Frame(newest_, output_);
      if (output_.empty()) return true;  // it looks as the frame before
    }
    const long n = tty_.WriteSome(output_.data() + outputSent_, output_.size() - outputSent_);
    if (n < 0) return false;
    if (n == 0) return true;  // the terminal takes more later
    outputSent_ += static_cast<std::size_t>(n);
    bytesWritten_ += static_cast<std::uint64_t>(n);
  }
}

bool TerminalFrontEnd::TakeInput(pc::Machine& machine) {
  std::uint8_t buffer[4096];
  const long n = tty_.Read(buffer, sizeof buffer);
  if (n < 0) return false;
  if (n == 0) End(machine);  // the terminal hung up
  decoder_.Feed(buffer, static_cast<std::size_t>(n), WallClock::now(), keys_);
  return Type(machine);
}

bool TerminalFrontEnd::Type(pc::Machine& machine) {
  pc::Keyboard& keyboard = machine.keyboard();
  bool typed = false;
  for (const std::uint16_t word : keys_) {
    if (word == kSuspendWord) {
      Suspend(true);
    } else if (word == kCtrlBreakWord) {
      keyboard.CtrlBreak();
      breakTyped_ = true;
      typed = true;
    } else {
      // A terminal tells no key releases: the key is taken as let go at
      // once, and port 60h reads its release code.
      typed = keyboard.Type(word) || typed;
    }
  }
  keys_.clear();
  return typed;
}

bool TerminalFrontEnd::TakeSignals(pc::Machine& machine) {
  const Signals::Noted noted = signals_.Take();
  if (noted.terminate) End(machine);
  if (noted.suspend) {
    Suspend(false);
  } else if (noted.resumed) {
    Resume();
  } else if (noted.resize) {
    FollowSize();
  }
  if (noted.interrupt) {
    machine.keyboard().CtrlBreak();
    breakTyped_ = true;
  }
  return noted.interrupt;
}

void TerminalFrontEnd::FollowSize() {
  int columns = kColumns;
  int rows = kRows;
  tty_.Size(columns, rows);
  encoder_.Resize(columns, rows);
  // The terminal is drawn anew from the newest frame (or, before the
  // first, from an empty one).
  newestWaiting_ = true;
  sizeKnown_ = true;
}

void TerminalFrontEnd::Suspend(bool wholeGroup) {
  // The frame on its way goes out first, so that no sequence is cut in two.
  SendAll(Tty::kLongestStall);
  tty_.Suspend();
  signals_.Stop(wholeGroup);
  Resume();
}

void TerminalFrontEnd::Resume() {
  tty_.Resume();
  // What the terminal shows is unknown (the shell wrote on it, or another
  // program ran): what was on its way is dropped and everything drawn anew.
  output_.clear();
  outputSent_ = 0;
  FollowSize();
}

void TerminalFrontEnd::End(pc::Machine& machine) {
  ended_ = true;
  machine.Exit(255);
}

}  // namespace host::terminal
