// Emulated time held to the wall clock: the real clock of the runner and the
// front ends.
#pragma once

#include <cstdint>
#include <ctime>

#include "pc/clock.h"

namespace zenobra {

// Emulated time in nanoseconds of the wall clock and back, at the dot
// clock's rate, rounded down.
std::uint64_t DotsToNanoseconds(pc::Dots dots);
pc::Dots NanosecondsToDots(std::uint64_t nanoseconds);

class WallClock {
 public:
  WallClock();  // emulated time 0 is now
  // Sleeps until the wall clock reaches emulated time `when`; returns at
  // once when it is there already.
  void SleepUntil(pc::Dots when) const;
  // The wall-clock time of emulated time `when`, on CLOCK_MONOTONIC.
  timespec WallTimeOf(pc::Dots when) const;

 private:
  timespec start_;
};

}  // namespace zenobra
