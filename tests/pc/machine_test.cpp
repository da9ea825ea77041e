// The frame clock's events, port access cost and the trace.
#include "pc_fixture.h"

namespace pc::test {
namespace {

using ClockTest = MachineTest;

TEST_F(ClockTest, EventsComeInOrderWithTheHostPacedBeforeEach) {
  machine.AdvanceTo(DisplayStart(2) + 5);
  const std::vector<std::string> expected = {
      "shown 0 at 0",
      "retrace 1 at " + std::to_string(RetraceStart(1)),
      "shown 1 at " + std::to_string(DisplayStart(1)),
      "retrace 2 at " + std::to_string(RetraceStart(2)),
      "shown 2 at " + std::to_string(DisplayStart(2)),
  };
  EXPECT_EQ(host.events, expected);
  const std::vector<Dots> paced = {0, RetraceStart(1), DisplayStart(1), RetraceStart(2), DisplayStart(2),
                                   DisplayStart(2) + 5};
  EXPECT_EQ(host.paced, paced);
  EXPECT_EQ(machine.frame(), 2u);
  EXPECT_EQ(machine.now(), DisplayStart(2) + 5);
  EXPECT_EQ(trace, (std::vector<std::string>{"1 retrace", "2 retrace"}));
}

TEST_F(ClockTest, FrameNumberChangesAtTheRetraceNotAtTheDisplayStart) {
  machine.AdvanceTo(RetraceStart(5) - 1);
  EXPECT_EQ(machine.frame(), 4u);
  machine.AdvanceTo(RetraceStart(5));
  EXPECT_EQ(machine.frame(), 5u);
  machine.AdvanceTo(DisplayStart(5));
  EXPECT_EQ(machine.frame(), 5u);
}

TEST_F(ClockTest, FrameRateIsThatOfMode3) {
  EXPECT_NEAR(kDotClockHz / kDotsPerFrame, 70.087, 0.001);
  EXPECT_EQ(RetraceEnd(1) - RetraceStart(1), 2 * kDotsPerLine);
}

TEST_F(ClockTest, EachPortAccessCostsItsTime) {
  Out(0x3D4, 0x0C);
  In(0x3D5);
  In(0x60);
  EXPECT_EQ(machine.now(), 3 * kPortAccessDots);
}

TEST_F(ClockTest, PortAccessesAreTracedExceptStatusAndKeyboardReads) {
  machine.AdvanceTo(RetraceStart(3));
  trace.clear();
  Out(0x3D4, 0x0A);
  In(0x3D5);
  In(0x3DA);
  In(0x60);
  In(0x3C9);
  In(0x1234);  // nothing answers there
  Out(0x80, 0xFF);
  const std::vector<std::string> expected = {"3 out 03D4 0A", "3 in 03D5 0D", "3 in 03C9 00", "3 in 1234 FF",
                                             "3 out 0080 FF"};
  EXPECT_EQ(trace, expected);
}

TEST_F(ClockTest, ExitTracesAndEndsTheProgram) {
  try {
    machine.Exit(7);
    FAIL() << "Exit returned";
  } catch (const ProgramEnded& ended) {
    EXPECT_EQ(ended.exitCode, 7);
  }
  EXPECT_EQ(trace, std::vector<std::string>{"0 exit 7"});
}

TEST_F(ClockTest, NoTraceWithoutASink) {
  machine.SetTrace(nullptr);
  EXPECT_FALSE(machine.tracing());
  machine.Trace("nothing");  // must not call anything
  Out(0x3D4, 0);
}

// A host with nothing to do before frame 1000. Without a trace the frames
// before it pass with no call at their events, the start address written
// before them latched; from frame 1000 on every event is the host's again.
// With a trace every frame has its retrace.
TEST(QuietFrames, PassWithoutCallsWhenNothingIsTraced) {
  struct QuietHost : RecordingHost {
    std::uint64_t NextBusyFrame(Machine&) override { return 1000; }
  };
  for (const bool traced : {false, true}) {
    SCOPED_TRACE(traced ? "traced" : "not traced");
    QuietHost host;
    Machine machine(host);
    std::size_t lines = 0;
    if (traced) machine.SetTrace([&](const std::string&) { ++lines; });
    machine.Out(0x3D4, 0x0C);
    machine.Out(0x3D5, 0x01);
    machine.Out(0x3D4, 0x0D);
    machine.Out(0x3D5, 0x90);
    machine.AdvanceTo(DisplayStart(1001));
    EXPECT_EQ(machine.frame(), 1001u);
    EXPECT_EQ(machine.now(), DisplayStart(1001));
    EXPECT_EQ(host.shownStart.back(), 0x0190);
    if (traced) {
      EXPECT_EQ(host.events.size(), 1 + 2 * 1001u);
      EXPECT_EQ(lines, 4u + 1001u);
    } else {
      const std::vector<std::string> expected = {
          "shown 0 at 0",  // passed by the port writes
          "retrace 1000 at " + std::to_string(RetraceStart(1000)), "shown 1000 at " + std::to_string(DisplayStart(1000)),
          "retrace 1001 at " + std::to_string(RetraceStart(1001)), "shown 1001 at " + std::to_string(DisplayStart(1001))};
      EXPECT_EQ(host.events, expected);
    }
  }
}

// The keyboard's data port changes only at the host's events: polling it
// for a key's release costs a read or two a frame, not one every microsecond,
// and sees the release at the frame it came.
TEST(QuietFrames, PollingTheKeyboardPortRunsToTheNextEvent) {
  struct ReleasingHost : RecordingHost {
    void RetraceStarted(Machine& machine, std::uint64_t frame) override {
      if (frame == 50) machine.keyboard().SetDataPort(0x9C);
    }
  };
  ReleasingHost host;
  Machine machine(host);
  machine.keyboard().SetDataPort(0x1C);
  int reads = 1;
  while (machine.In(0x60) != 0x9C) ++reads;
  EXPECT_EQ(machine.frame(), 50u);
  EXPECT_LT(machine.now(), RetraceStart(50) + 2 * kPortAccessDots);
  EXPECT_LE(reads, 2 * 50 + 2);
}

}  // namespace
}  // namespace pc::test
