#include "host/real_time_host.h"

#include <algorithm>

#include "pc/keyboard.h"

namespace host {
namespace {

using std::chrono::milliseconds;
using std::chrono::nanoseconds;

constexpr unsigned long long kNanosPerSecond = 1000000000ULL;
constexpr auto kDotClock = static_cast<unsigned long long>(pc::kDotClockHz);
static_assert(kDotClock == pc::kDotClockHz, "a whole number of dots per second");

// Emulated time may run this far ahead of the wall clock before the host
// sleeps: one sleep per stretch instead of one per port access, and none
// shorter than a system call is worth.
constexpr nanoseconds kRunAhead = milliseconds(2);
// While the emulation has no time to sleep, input is still looked for this
// often.
constexpr nanoseconds kLookInterval = milliseconds(4);
// Frames that come more than a frame late are not presented while the
// emulation catches up, but one is at least this often.
constexpr nanoseconds kLongestUnpresented = milliseconds(50);
// Further behind than this, the wall clock is not caught up with: after a
// stall (a suspend, a machine under load) the program goes on at its own
// pace instead of rushing through the time it missed.
constexpr nanoseconds kLongestLag = milliseconds(100);

}  // namespace

// Whole seconds and the rest apart: hours of dots times 10^9 overflow 64
// bits, while the rest (under a second's dots or nanoseconds) times the other
// rate stays below 2^55. Exact, as the one product would be.
nanoseconds DotsToWallTime(pc::Dots dots) {
  const pc::Dots rest = dots % kDotClock;
  return nanoseconds(static_cast<long long>(dots / kDotClock * kNanosPerSecond + rest * kNanosPerSecond / kDotClock));
}

pc::Dots WallTimeToDots(nanoseconds time) {
  if (time.count() <= 0) return 0;
  const auto ns = static_cast<unsigned long long>(time.count());
  return static_cast<pc::Dots>(ns / kNanosPerSecond * kDotClock + ns % kNanosPerSecond * kDotClock / kNanosPerSecond);
}

const nanoseconds kFrameTime = DotsToWallTime(pc::kDotsPerFrame);

void RealTimeHost::Start(pc::Machine& machine) {
  started_ = true;
  const WallTime now = WallClock::now();
  wallStart_ = now - std::chrono::duration_cast<WallClock::duration>(DotsToWallTime(machine.now()));
  paced_ = machine.now();
  lastLook_ = now;
  lastPresented_ = now - kLongestUnpresented;
}

WallTime RealTimeHost::WallTimeOf(pc::Dots when) const {
  return wallStart_ + std::chrono::duration_cast<WallClock::duration>(DotsToWallTime(when));
}

void RealTimeHost::Pace(pc::Machine& machine, pc::Dots when) {
  if (!started_) Start(machine);
  if (when <= paced_) return;
  const WallTime now = WallClock::now();
  WallTime target = WallTimeOf(when);
  if (now - target > kLongestLag) {
    wallStart_ += now - target;
    target = now;
  }
  if (target <= now + kRunAhead) {
    paced_ = std::max(when, WallTimeToDots(now + kRunAhead - wallStart_));
    if (now - lastLook_ >= kLookInterval) LookForInput(machine, now);
    return;
  }
  WaitUntil(machine, target);
  paced_ = when;
}

void RealTimeHost::FrameShown(pc::Machine& machine, std::uint64_t frame) {
  if (!started_) Start(machine);
  framesShown_ = true;
  lastFrame_ = frame;
  const WallTime now = WallClock::now();
  if (now > WallTimeOf(pc::DisplayStart(frame)) + kFrameTime && now - lastPresented_ < kLongestUnpresented) return;
  lastLooked_ = frame;
  if (!presented_.Update(machine.vga(), frame)) return;  // it looks as the frame presented before
  lastPresented_ = now;
  frontEnd_.Present(machine, frame);
}

void RealTimeHost::Finish(pc::Machine& machine) {
  // A late frame skipped just before the end would otherwise never be seen.
  if (framesShown_ && presented_.Update(machine.vga(), lastFrame_)) frontEnd_.Present(machine, lastFrame_);
  frontEnd_.Finish(machine);
}

void RealTimeHost::KeyboardIdle(pc::Machine& machine) {
  if (!started_) Start(machine);
  frontEnd_.KeyboardWaits(machine);
  // One wait a frame, until the next display start: a retrace start on the
  // way (which no front end acts on) is passed without waking for it. Once
  // the program has waited through a display start whose picture was looked
  // at, what it shows can change only by blinking, so the wait goes on to
  // that.
  const bool displayed = machine.now() >= pc::DisplayStart(machine.frame());
  std::uint64_t frame = displayed ? machine.frame() + 1 : machine.frame();
  if (displayed && waitedTo_ == machine.frame() && lastLooked_ == machine.frame()) {
    frame = pc::PictureInputs::NextChangingFrame(machine.vga(), machine.frame());
  }
  const bool forever = frame == pc::PictureInputs::kNever;
  const pc::Dots next = forever ? 0 : pc::DisplayStart(frame);
  const WallTime until = forever ? WallTime::max() : WallTimeOf(next);
  const pc::Keyboard& keyboard = machine.keyboard();
  for (;;) {
    LookForInput(machine, until);
    if (!keyboard.BufferEmpty() || WallClock::now() >= until) break;
  }
  // Emulated time catches up with the wall clock: with the key that came,
  // not past the end of the wait. The frames on the way looked as the one
  // shown and are passed without pacing, looking or presenting.
  pc::Dots to = next;
  if (!keyboard.BufferEmpty()) {
    const pc::Dots typedAt = WallTimeToDots(WallClock::now() - wallStart_);
    to = forever ? typedAt : std::min(typedAt, next);
  }
  if (to <= machine.now()) return;
  paced_ = std::max(paced_, to);
  quietUntil_ = frame;
  machine.AdvanceTo(to);
  quietUntil_ = 0;
  waitedTo_ = machine.now() >= pc::DisplayStart(machine.frame()) ? machine.frame() : kNotWaiting;
}

std::uint64_t RealTimeHost::NextBusyFrame(pc::Machine& machine) { return std::max(machine.frame() + 1, quietUntil_); }

void RealTimeHost::KeyTaken(pc::Machine& machine) {
  if (!started_) Start(machine);
  waitedTo_ = kNotWaiting;
  const WallTime now = WallClock::now();
  if (now - lastLook_ >= kLookInterval) LookForInput(machine, now);
}

void RealTimeHost::WaitUntil(pc::Machine& machine, WallTime until) {
  do {
    LookForInput(machine, until);
  } while (WallClock::now() < until);
}

void RealTimeHost::LookForInput(pc::Machine& machine, WallTime until) {
  frontEnd_.WaitForInput(machine, until);
  lastLook_ = WallClock::now();
}

}  // namespace host
