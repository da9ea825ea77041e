// CRTC registers through 3D4h/3D5h and the latching of the start address and
// preset row scan.
#include <algorithm>

#include "pc_fixture.h"

namespace pc::test {
namespace {

using CrtcTest = MachineTest;

TEST_F(CrtcTest, Mode3Values) {
  const std::uint8_t mode3[0x19] = {0x5F, 0x4F, 0x50, 0x82, 0x55, 0x81, 0xBF, 0x1F, 0x00, 0x4F, 0x0D, 0x0E, 0x00,
                                    0x00, 0x00, 0x00, 0x9C, 0x8E, 0x8F, 0x28, 0x1F, 0x96, 0xB9, 0xA3, 0xFF};
  for (std::uint8_t i = 0; i < 0x19; ++i) EXPECT_EQ(ReadCrtc(i), mode3[i]) << "register " << int(i);
}

TEST_F(CrtcTest, RegistersReadBackAndTheIndexStays) {
  for (const std::uint8_t index : {0x08, 0x0C, 0x0D, 0x0E, 0x13, 0x18}) {
    WriteCrtc(index, 0xA5);
    EXPECT_EQ(In(0x3D5), 0xA5) << int(index);
    EXPECT_EQ(In(0x3D4), index);
  }
}

TEST_F(CrtcTest, ProtectBitLocksRegistersZeroToSeven) {
  WriteCrtc(0x00, 0x12);
  EXPECT_EQ(ReadCrtc(0x00), 0x5F) << "protected in mode 3 (11h bit 7)";
  WriteCrtc(0x07, 0x00);
  EXPECT_EQ(ReadCrtc(0x07), 0x0F) << "only the line compare bit 8 is writable";
  WriteCrtc(0x11, 0x0E);
  WriteCrtc(0x00, 0x12);
  EXPECT_EQ(ReadCrtc(0x00), 0x12);
}

struct LatchCase {
  const char* name;
  Dots startWrittenAt;  // the start address 2000; the row scan 5 follows 100 dots into the next retrace
  std::uint16_t frame2Start;
  std::uint8_t frame2RowScan;
};

// The classic scroll writes the start address during the frame and the row
// scan after the retrace: both show together in the next frame. The other
// orders tear the picture.
TEST_F(CrtcTest, StartAddressAtRetraceRowScanAtDisplayStart) {
  const LatchCase cases[] = {
      {"start during the frame: both show together", DisplayStart(1) + 1000, 2000, 5},
      {"last write done just before the retrace", RetraceStart(2) - 4 * kPortAccessDots, 2000, 5},
      {"low byte written as the retrace begins: high byte alone", RetraceStart(2) - 3 * kPortAccessDots, 0x0700, 5},
      {"start during the retrace: a frame late, torn", RetraceStart(2) + 10, 0, 5},
  };
  for (const LatchCase& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingHost freshHost;
    Machine fresh{freshHost};
    fresh.AdvanceTo(c.startWrittenAt);
    auto write = [&](std::uint8_t index, std::uint8_t value) {
      fresh.Out(0x3D4, index);
      fresh.Out(0x3D5, value);
    };
    write(0x0C, 2000 >> 8);
    write(0x0D, 2000 & 0xFF);
    fresh.AdvanceTo(std::max(fresh.now(), RetraceStart(2) + 100));
    write(0x08, 5);
    fresh.AdvanceTo(DisplayStart(2));
    ASSERT_EQ(freshHost.shownStart.size(), 3u);
    EXPECT_EQ(freshHost.shownStart[1], 0);
    EXPECT_EQ(freshHost.shownStart[2], c.frame2Start);
    EXPECT_EQ(freshHost.shownRowScan[2], c.frame2RowScan);
  }
}

TEST_F(CrtcTest, RowScanWrittenBeforeTheDisplayStartTearsTheFrameBeforeTheScroll) {
  // Writing the row scan first, in the blanking before frame 3, and the
  // start address after: frame 3 shows the old row at the new scan line.
  machine.AdvanceTo(RetraceStart(3) + 100);
  WriteCrtc(0x08, 9);
  machine.AdvanceTo(DisplayStart(3) + 100);
  WriteCrtc(0x0C, 0);
  WriteCrtc(0x0D, 80);
  machine.AdvanceTo(DisplayStart(4));
  EXPECT_EQ(host.shownStart[3], 0);
  EXPECT_EQ(host.shownRowScan[3], 9) << "torn: new scan line over the old start";
  EXPECT_EQ(host.shownStart[4], 80);
}

TEST_F(CrtcTest, RowScanLatchKeepsBitsZeroToFour) {
  WriteCrtc(0x08, 0xFF);
  machine.AdvanceTo(DisplayStart(1));
  EXPECT_EQ(vga.latchedRowScan(), 0x1F);
}

}  // namespace
}  // namespace pc::test
