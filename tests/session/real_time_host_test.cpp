// The real-time host while the program waits for a key: it wakes for what
// can change the picture and for nothing else, and emulated time catches up
// with the wall clock when the key comes.
#include "host/real_time_host.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "pc/bios.h"
#include "pc/keyboard.h"
#include "pc/vga.h"

namespace host {
namespace {

constexpr std::uint16_t kEnterWord = 0x1C0D;

// Sleeps through every wait that has an end, as a front end with no input
// does; a wait without end (or the `typeAt`th wait) is ended by Enter, after
// `typingTime` of the user's.
struct WaitingFrontEnd final : RealTimeFrontEnd {
  void WaitForInput(pc::Machine& machine, WallTime until) override {
    if (until <= WallClock::now()) return;
    waits.push_back(until);
    if (until == WallTime::max() || waits.size() == typeAt) {
      std::this_thread::sleep_for(typingTime);
      typedAt = WallClock::now();
      machine.keyboard().Type(kEnterWord);
      return;
    }
    std::this_thread::sleep_until(until);
  }
  void Present(pc::Machine&, std::uint64_t) override { ++presented; }

  std::vector<WallTime> waits;
  std::size_t typeAt = 0;
  std::chrono::milliseconds typingTime{0};
  WallTime typedAt{};
  int presented = 0;
};

struct KeyWait : ::testing::Test {
  KeyWait() : host(frontEnd), machine(host) { host.Start(machine); }
  WaitingFrontEnd frontEnd;
  RealTimeHost host;
  pc::Machine machine;
};

TEST_F(KeyWait, NothingThatCanChangeWaitsForTheKeyAlone) {
  machine.vga().SetCrtc(0x0A, 0x20);  // the cursor off
  frontEnd.typingTime = std::chrono::milliseconds(100);
  EXPECT_EQ(machine.bios().ReadKey(), kEnterWord);
  ASSERT_FALSE(frontEnd.waits.empty());
  EXPECT_EQ(frontEnd.waits.back(), WallTime::max());
  // Up to the first display start whose picture is shown, one wait a frame.
  EXPECT_LT(frontEnd.waits.size(), 5u);
  // Every frame that went by passed, and no more.
  EXPECT_GE(host.WallTimeOf(machine.now()), frontEnd.typedAt);
  EXPECT_LE(host.WallTimeOf(machine.now()), WallClock::now());
  EXPECT_GE(machine.frame(), static_cast<std::uint64_t>(frontEnd.typingTime / kFrameTime));
}

TEST_F(KeyWait, TheBlinkingCursorWakesEveryEighthFrame) {
  frontEnd.typeAt = 6;
  EXPECT_EQ(machine.bios().ReadKey(), kEnterWord);
  ASSERT_EQ(frontEnd.waits.size(), 6u);
  // After the first frames, the waits end at the display starts where the
  // cursor turns.
  for (std::size_t i = 3; i < frontEnd.waits.size(); ++i) {
    const WallTime until = frontEnd.waits[i];
    std::uint64_t frame = 0;
    while (host.WallTimeOf(pc::DisplayStart(frame)) < until) ++frame;
    EXPECT_EQ(host.WallTimeOf(pc::DisplayStart(frame)), until) << "wait " << i;
    EXPECT_EQ(frame % 8, 0u) << "wait " << i;
  }
  EXPECT_GE(frontEnd.presented, 3);  // the first frame, and the cursor's turns
}

}  // namespace
}  // namespace host
