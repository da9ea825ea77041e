#include "host/terminal/terminal_front_end.h"

#include <poll.h>
#include <signal.h>
#include <time.h>

#include <algorithm>

#include "pc/keyboard.h"

namespace host::terminal {
namespace {

using std::chrono::nanoseconds;

constexpr nanoseconds kEscapeWait = std::chrono::milliseconds(KeyDecoder::kEscapeWaitMs);
// The last frame waits at most this long for a terminal that takes nothing
// (one stopped with Ctrl-S, say): the run ends in any case.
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
    if (decoder_.pending() && now >= escapeDeadline_) {
      decoder_.Expire(keys_);
      if (Type(machine)) return;
    }
    WallTime wakeAt = until;
    if (decoder_.pending()) wakeAt = std::min(wakeAt, escapeDeadline_);
    const timespec timeout = Timeout(std::chrono::duration_cast<nanoseconds>(wakeAt - now));
    // Input is read whatever waits already, so that Ctrl-C is seen however
    // much is typed.
    const bool outputWaiting = outputSent_ < output_.size();
    pollfd fds[3] = {{tty_.inputFd(), POLLIN, 0},
                     {signals_.wakeFd(), POLLIN, 0},
                     {outputWaiting ? tty_.frameFd() : -1, POLLOUT, 0}};
    const int ready = ppoll(fds, 3, &timeout, nullptr);
    bool typed = false;
    if (ready > 0 && (fds[1].revents & POLLIN) != 0) typed = TakeSignals(machine);
    if (ready > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) typed = TakeInput(machine) || typed;
    if (typed || WallClock::now() >= until) return;
  }
}

void TerminalFrontEnd::Present(pc::Machine& machine, std::uint64_t frame) {
  ShownCells(machine.vga(), frame, newest_);
  newestWaiting_ = true;
  if (!Send()) End(machine);
}

void TerminalFrontEnd::Finish(pc::Machine&) {
  const WallTime deadline = WallClock::now() + kLongestFinish;
  while (Send() && outputSent_ < output_.size()) {
    const WallTime now = WallClock::now();
    if (now >= deadline) return;
    const timespec timeout = Timeout(std::chrono::duration_cast<nanoseconds>(deadline - now));
    pollfd out{tty_.frameFd(), POLLOUT, 0};
    if (ppoll(&out, 1, &timeout, nullptr) == 0) return;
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
  decoder_.Feed(buffer, static_cast<std::size_t>(n), keys_);
  if (decoder_.pending()) escapeDeadline_ = WallClock::now() + std::chrono::duration_cast<WallClock::duration>(kEscapeWait);
  return Type(machine);
}

bool TerminalFrontEnd::Type(pc::Machine& machine) {
  pc::Keyboard& keyboard = machine.keyboard();
  bool typed = false;
  for (const std::uint16_t word : keys_) {
    if (word == kCtrlBreakWord) {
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
  if (noted.resize || noted.resumed) FollowSize();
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

void TerminalFrontEnd::End(pc::Machine& machine) { machine.Exit(255); }

}  // namespace host::terminal
