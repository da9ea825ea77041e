#include "linux/terminal/terminal_host.h"

#include <poll.h>
#include <signal.h>
#include <time.h>

#include <algorithm>

#include "linux/wall_clock.h"
#include "pc/bios.h"
#include "pc/clock.h"

namespace zenobra::terminal {
namespace {

using std::chrono::nanoseconds;

// Emulated time may run this far ahead of the wall clock before the host
// sleeps: one sleep per stretch instead of one per port access.
constexpr nanoseconds kRunAhead = std::chrono::milliseconds(2);
// While the emulation has no time to sleep, the terminal is still looked at
// this often.
constexpr nanoseconds kPollInterval = std::chrono::milliseconds(5);
// Frames more than a frame late are not drawn (the emulation catches up),
// but one is drawn at least this often.
constexpr nanoseconds kLongestUndrawn = std::chrono::milliseconds(50);
// Further behind than this, the wall clock is not caught up with: after a
// stall (a suspend, a terminal that took long to draw) the program goes on
// at its own pace instead of rushing through the time it missed.
constexpr nanoseconds kLongestLag = std::chrono::milliseconds(100);
constexpr nanoseconds kEscapeWait = std::chrono::milliseconds(KeyDecoder::kEscapeWaitMs);

nanoseconds DotsToTime(pc::Dots dots) { return nanoseconds(static_cast<long long>(DotsToNanoseconds(dots))); }
pc::Dots TimeToDots(nanoseconds time) {
  return time.count() <= 0 ? 0 : NanosecondsToDots(static_cast<std::uint64_t>(time.count()));
}
const nanoseconds kFrameTime = DotsToTime(pc::kDotsPerFrame);

}  // namespace

TerminalHost::TerminalHost(Tty& tty, Signals& signals, ColourMode mode)
    : tty_(tty), signals_(signals), encoder_(mode) {}

void TerminalHost::Start(pc::Machine& machine) {
  if (started_) return;
  started_ = true;
  const Clock::time_point now = Clock::now();
  wallStart_ = now - DotsToTime(machine.now());
  paced_ = machine.now();
  lastPoll_ = now;
  lastDrawn_ = now - kLongestUndrawn;
  FollowSize();
}

TerminalHost::Clock::time_point TerminalHost::WallTime(pc::Dots when) const {
  return wallStart_ + std::chrono::duration_cast<Clock::duration>(DotsToTime(when));
}

void TerminalHost::Pace(pc::Machine& machine, pc::Dots when) {
  Start(machine);
  if (when <= paced_) return;
  const Clock::time_point now = Clock::now();
  Clock::time_point target = WallTime(when);
  if (now - target > kLongestLag) {
    wallStart_ += now - target;
    target = now;
  }
  if (target <= now + kRunAhead) {
    paced_ = std::max(when, TimeToDots(now + kRunAhead - wallStart_));
    if (now - lastPoll_ >= kPollInterval) Service(machine, now);
    return;
  }
  Service(machine, target);
  paced_ = when;
}

void TerminalHost::FrameShown(pc::Machine& machine, std::uint64_t frame) {
  Start(machine);
  const Clock::time_point now = Clock::now();
  if (now > WallTime(pc::DisplayStart(frame)) + kFrameTime && now - lastDrawn_ < kLongestUndrawn) return;
  lastDrawn_ = now;
  if (!view_.Update(machine.vga(), frame)) return;  // nothing the picture is made of has changed
  ShownCells(machine.vga(), frame, cells_);
  output_.clear();
  encoder_.Frame(cells_, output_);
  if (output_.empty()) return;
  if (!tty_.Write(output_)) End(machine);
  bytesWritten_ += output_.size();
}

void TerminalHost::KeyboardIdle(pc::Machine& machine) {
  Start(machine);
  machine.AdvanceTo(pc::DisplayStart(machine.frame() + 1));
}

void TerminalHost::Service(pc::Machine& machine, Clock::time_point until) {
  for (;;) {
    Clock::time_point now = Clock::now();
    if (decoder_.pending() && now >= escapeDeadline_) {
      decoder_.Expire(keys_);
      Type(machine);
    }
    Clock::time_point wakeAt = until;
    if (decoder_.pending()) wakeAt = std::min(wakeAt, escapeDeadline_);
    const nanoseconds wait = std::max(nanoseconds(0), std::chrono::duration_cast<nanoseconds>(wakeAt - now));
    timespec timeout{static_cast<time_t>(wait.count() / 1000000000), static_cast<long>(wait.count() % 1000000000)};
    pollfd fds[2] = {{tty_.inputFd(), POLLIN, 0}, {signals_.wakeFd(), POLLIN, 0}};
    const int ready = ppoll(fds, 2, &timeout, nullptr);
    lastPoll_ = Clock::now();
    if (ready > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) TakeInput(machine);
    if (ready > 0 && (fds[1].revents & POLLIN) != 0) TakeSignals(machine);
    if (lastPoll_ >= until) return;
  }
}

void TerminalHost::TakeInput(pc::Machine& machine) {
  std::uint8_t buffer[4096];
  const long n = tty_.Read(buffer, sizeof buffer);
  if (n < 0) return;
  if (n == 0) End(machine);  // the terminal hung up
  decoder_.Feed(buffer, static_cast<std::size_t>(n), keys_);
  if (decoder_.pending()) escapeDeadline_ = Clock::now() + kEscapeWait;
  Type(machine);
}

void TerminalHost::Type(pc::Machine& machine) {
  pc::Keyboard& keyboard = machine.keyboard();
  for (std::uint16_t key : keys_) {
    if (key == kCtrlBreakWord) {
      keyboard.CtrlBreak();
      continue;
    }
    // A terminal tells no key releases: the keyboard takes each key as let
    // go at once, and port 60h reads its release code.
    keyboard.Type(key);
  }
  keys_.clear();
}

void TerminalHost::TakeSignals(pc::Machine& machine) {
  const Signals::Noted noted = signals_.Take();
  if (noted.terminate) End(machine);
  if (noted.interrupt) machine.keyboard().CtrlBreak();
  if (noted.resize || noted.resumed) FollowSize();
}

void TerminalHost::FollowSize() {
  int columns = kColumns;
  int rows = kRows;
  tty_.Size(columns, rows);
  encoder_.Resize(columns, rows);
  view_.Invalidate();
}

void TerminalHost::End(pc::Machine& machine) { machine.Exit(255); }

}  // namespace zenobra::terminal
