/*
 * Converts between dots of emulated time and nanoseconds, and sleeps on the monotonic clock until
 * a given dot count is due. Each deadline is computed from the start time taken at construction,
 * so rounding and late wake-ups do not add up.
 */
#include "linux/wall_clock.h"

#include <cerrno>

namespace zenobra {
namespace {

constexpr unsigned long long kNanosPerSecond = 1000000000ULL;
constexpr auto kDotClock = static_cast<unsigned long long>(pc::kDotClockHz);
static_assert(kDotClock == pc::kDotClockHz, "a whole number of dots per second");

}  // namespace

// 128-bit products: hours of dots times 10^9 overflow 64 bits.
std::uint64_t DotsToNanoseconds(pc::Dots dots) {
  return static_cast<std::uint64_t>(static_cast<unsigned __int128>(dots) * kNanosPerSecond / kDotClock);
}

pc::Dots NanosecondsToDots(std::uint64_t nanoseconds) {
  return static_cast<pc::Dots>(static_cast<unsigned __int128>(nanoseconds) * kDotClock / kNanosPerSecond);
}

WallClock::WallClock() { clock_gettime(CLOCK_MONOTONIC, &start_); }

timespec WallClock::WallTimeOf(pc::Dots when) const {
  const unsigned long long nanos = DotsToNanoseconds(when);
  // Both terms are under a second, so at most one second carries: 700000000 + 600000000 gives one
  // second and 300000000 ns.
  const unsigned long long total = static_cast<unsigned long long>(start_.tv_nsec) + nanos % kNanosPerSecond;
  timespec at;
  at.tv_sec = start_.tv_sec + static_cast<time_t>(nanos / kNanosPerSecond + total / kNanosPerSecond);
  at.tv_nsec = static_cast<long>(total % kNanosPerSecond);
  return at;
}

void WallClock::SleepUntil(pc::Dots when) const {
  const timespec at = WallTimeOf(when);
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  if (now.tv_sec > at.tv_sec || (now.tv_sec == at.tv_sec && now.tv_nsec >= at.tv_nsec)) return;
  // The deadline is absolute, so a sleep interrupted by a signal restarts with the same `at` and
  // is not lengthened.
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) {
  }
}

}  // namespace zenobra
