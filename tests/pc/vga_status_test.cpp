// Input Status #1 (3DAh) on the frame clock, and the polling fast-forward.
#include "pc_fixture.h"

namespace pc::test {
namespace {

using StatusTest = MachineTest;

// The position is counted from the start of the display of a frame. In the status, 0x01 means that
// no picture is being shown, and 0x08 is added during the vertical retrace.
struct StatusCase {
  Dots line;
  Dots dot;
  std::uint8_t status;
};

TEST(Status, BitsFollowTheBeam) {
  const StatusCase cases[] = {
      {0, 0, 0x00},   {0, 719, 0x00}, {0, 720, 0x01},   {0, 899, 0x01},   {399, 0, 0x00},
      {400, 0, 0x01}, {411, 899, 0x01}, {412, 0, 0x09}, {413, 899, 0x09}, {414, 0, 0x01},
      {448, 899, 0x01},
  };
  for (const StatusCase& c : cases) {
    // A frame other than 0 shows that the position within the frame alone decides the bits.
    for (const Dots frame : {Dots{0}, Dots{7}}) {
      Vga vga;
      const Dots now = frame * kDotsPerFrame + c.line * kDotsPerLine + c.dot;
      EXPECT_EQ(vga.In(0x3DA, now), c.status) << "line " << c.line << " dot " << c.dot;
    }
  }
}

TEST(Status, RetraceIsTwoLinesOfEachFrame) {
  Dots inRetrace = 0;
  // Steps of 30 dots give an exact total because the frame, the retrace's start and its length are
  // all multiples of 30.
  for (Dots t = 0; t < 3 * kDotsPerFrame; t += 30) inRetrace += Vga::InRetrace(t) ? 30 : 0;
  EXPECT_EQ(inRetrace, 3 * kRetraceLines * kDotsPerLine);
}

TEST_F(StatusTest, ASingleReadDoesNotMoveTheClock) {
  machine.AdvanceTo(DisplayStart(1) + 5000);
  EXPECT_EQ(In(0x3DA) & 0x08, 0);
  EXPECT_EQ(machine.now(), DisplayStart(1) + 5000 + kPortAccessDots);
}

// Repeated reads let the clock jump to the retrace, so fewer than 10 are enough. The read that
// sees the bit happens at the very start and costs one port access. The frame number goes up
// there, before the display of that frame.
TEST_F(StatusTest, PollingForTheRetraceRunsTheClockToItsStart) {
  machine.AdvanceTo(DisplayStart(1) + 5000);
  int reads = 0;
  while (!(In(0x3DA) & 0x08)) ASSERT_LT(++reads, 10);
  EXPECT_EQ(machine.frame(), 2u);
  EXPECT_EQ(machine.now(), RetraceStart(2) + kPortAccessDots);
}

// The first loop of WaitRetrace() runs out retrace 3, so the second can end only at retrace 4.
TEST_F(StatusTest, WaitingInsideARetraceWaitsForTheNextOne) {
  machine.AdvanceTo(RetraceStart(3) + 100);
  WaitRetrace();
  EXPECT_EQ(machine.frame(), 4u);
  EXPECT_EQ(machine.now(), RetraceStart(4) + kPortAccessDots);
}

// The write to 3D4h breaks the run of status reads, so the second read counts as a first one and
// the clock moves by three accesses and no more.
TEST_F(StatusTest, OtherAccessesBetweenReadsStopTheFastForward) {
  machine.AdvanceTo(DisplayStart(1) + 5000);
  In(0x3DA);
  Out(0x3D4, 0x0C);
  In(0x3DA);
  EXPECT_EQ(machine.now(), DisplayStart(1) + 5000 + 3 * kPortAccessDots);
}

TEST_F(StatusTest, PollingForDisplayEnableEnds) {
  machine.AdvanceTo(RetraceStart(2) + 10);
  int reads = 0;
  while (In(0x3DA) & 0x01) ASSERT_LT(++reads, 10);
  EXPECT_EQ(machine.now(), DisplayStart(2) + kPortAccessDots);
}

TEST_F(StatusTest, OneRetracePerWaitOverManyFrames) {
  for (std::uint64_t frame = 1; frame <= 200; ++frame) {
    WaitRetrace();
    ASSERT_EQ(machine.frame(), frame);
  }
  // The waits end at the start of retrace 200: that makes retraces 1 to 200 and displays 0 to 199.
  EXPECT_EQ(host.events.size(), 400u) << "every display start and retrace reported";
}

// Without the read between them, 0x22 would be the data for register 1. With it, register 1 keeps
// its default and 0x15 goes to register 2.
TEST_F(StatusTest, ReadingStatusResetsTheAttributeFlipFlop) {
  Out(0x3C0, 0x21);  // index 01h, palette address source kept
  In(0x3DA);
  Out(0x3C0, 0x22);  // an index again, not data for 01h
  Out(0x3C0, 0x15);
  EXPECT_EQ(vga.paletteRegister(1), 0x01);
  EXPECT_EQ(vga.paletteRegister(2), 0x15);
}

}  // namespace
}  // namespace pc::test
