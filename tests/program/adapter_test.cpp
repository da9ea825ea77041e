// The display routines at the port level.
#include <array>

#include "display/adapter.h"
#include "machine_fixture.h"
#include "pc/clock.h"

namespace {

using AdapterTest = MachineTest;

struct ScanPosCase {
  Word n;
  std::uint16_t startAddress;
  std::uint8_t rowScan;
};

TEST_F(AdapterTest, SetScanPosShowsTheScanLineFromTheNextFrame) {
  const ScanPosCase cases[] = {{0, 0, 0}, {15, 0, 15}, {16, 80, 0}, {399, 1920, 15}, {400, 2000, 0}, {800, 4000, 0}};
  for (const ScanPosCase& c : cases) {
    SCOPED_TRACE(c.n);
    const std::uint64_t before = machine.frame();
    SetScanPos(c.n);
    EXPECT_EQ(machine.frame(), before + 1) << "one retrace per call";
    // SetScanPos returns once the new frame's retrace has begun; the latched values are compared
    // when that frame's picture starts.
    machine.AdvanceTo(pc::DisplayStart(machine.frame()));
    EXPECT_EQ(machine.vga().latchedStartAddress(), c.startAddress);
    EXPECT_EQ(machine.vga().latchedRowScan(), c.rowScan);
  }
}

TEST_F(AdapterTest, SetScanPosWritesStartAddressBeforeTheRetraceAndRowScanAfter) {
  // Starting inside the displayed part of frame 2 lets the frame number tell writes before the
  // retrace from those after it.
  machine.AdvanceTo(pc::DisplayStart(2) + 1000);
  SetScanPos(399);
  ASSERT_EQ(writes.size(), 6u);
  // Each pair selects a register at 3D4 and fills it at 3D5. 1920 is 0x780, sent as 07 and 80,
  // then row scan 15.
  const std::array<std::pair<std::uint16_t, std::uint8_t>, 6> expected = {
      {{0x3D4, 0x0C}, {0x3D5, 0x07}, {0x3D4, 0x0D}, {0x3D5, 0x80}, {0x3D4, 0x08}, {0x3D5, 0x0F}}};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(writes[i].port, expected[i].first) << i;
    EXPECT_EQ(writes[i].value, expected[i].second) << i;
  }
  EXPECT_EQ(writes[3].frame, 2u) << "start address written in the frame shown";
  EXPECT_EQ(writes[5].frame, 3u) << "row scan written after the retrace";
}

TEST_F(AdapterTest, SetRowScanKeepsBitsFiveToSevenAndClearsBitFour) {
  machine.Out(0x3D4, 0x08);
  machine.Out(0x3D5, 0xFF);
  SetScanPos(16 * 3 + 5);
  EXPECT_EQ(machine.vga().crtc(0x08), 0xE5);
  EXPECT_TRUE(machine.interruptsEnabled());
}

TEST_F(AdapterTest, WaitRetraceInsideARetraceWaitsForTheNextOne) {
  // The retrace is already running here, so a wait that only tested for one in progress would
  // return in frame 3.
  machine.AdvanceTo(pc::RetraceStart(3) + 100);
  ASSERT_EQ(machine.frame(), 3u);
  WaitRetrace();
  EXPECT_EQ(machine.frame(), 4u);
  EXPECT_LT(machine.now() - pc::RetraceStart(4), pc::kDotsPerLine) << "returns at the start of the retrace";
}

TEST_F(AdapterTest, CursorOffAndOnFlipOnlyTheHiddenBit) {
  std::uint8_t start, end, row, column;
  // Bit 6 is set besides the start line, so rebuilding the byte from the line alone would lose it.
  // Hiding adds 0x20: 46 becomes 66.
  machine.bios().SetCursorShape(0x46, 0x07);
  CursorOff();
  machine.bios().ReadCursor(start, end, row, column);
  EXPECT_EQ(start, 0x66);
  EXPECT_EQ(end, 0x07);
  CursorOn();
  machine.bios().ReadCursor(start, end, row, column);
  EXPECT_EQ(start, 0x46);
  CursorOn();
  machine.bios().ReadCursor(start, end, row, column);
  EXPECT_EQ(start, 0x46) << "on a visible cursor nothing changes";
  EXPECT_EQ(end, 0x07);
}

TEST_F(AdapterTest, DacColourRoundTrip) {
  // Registers 20 and 57 hold three different levels, which would expose swapped channels.
  const std::array<std::array<Byte, 4>, 4> colours = {{{0, 0, 0, 0}, {20, 42, 21, 0}, {57, 1, 2, 3}, {255, 63, 63, 63}}};
  for (const auto& c : colours) {
    SetDacColor(c[0], c[1], c[2], c[3]);
    Byte red, green, blue;
    GetDacColor(c[0], red, green, blue);
    EXPECT_EQ(red, c[1]);
    EXPECT_EQ(green, c[2]);
    EXPECT_EQ(blue, c[3]);
  }
}

TEST_F(AdapterTest, EquipmentByteChoosesMonochromeMemoryOnlyFor80x25Mono) {
  // Only bits 4 and 5 together select B000: 10 and 2D have one of them, CF has every bit but these
  // two.
  const std::pair<std::uint8_t, Word> cases[] = {
      {0x00, 0xB800}, {0x10, 0xB800}, {0x2D, 0xB800}, {0x30, 0xB000}, {0x3D, 0xB000}, {0xCF, 0xB800}};
  for (const auto& [equipment, segment] : cases) {
    machine.bios().SetEquipmentByte(equipment);
    EXPECT_EQ(ChooseVideoSegment(), segment) << std::hex << int(equipment);
  }
}

TEST_F(AdapterTest, MonochromeSegmentStillUsesTheColourPorts) {
  machine.bios().SetEquipmentByte(0x30);
  ASSERT_EQ(ChooseVideoSegment(), 0xB000);
  SetScanPos(400);
  // A monochrome adapter's ports would be 3B4 and 3B5.
  for (const PortWrite& w : writes) EXPECT_TRUE(w.port == 0x3D4 || w.port == 0x3D5) << std::hex << w.port;
}

TEST_F(AdapterTest, PutTextWritesEveryByteAndRunsOnIntoTheNextRow) {
  // The whole segment is compared, so a stray write anywhere in it is caught.
  std::vector<std::uint8_t> before(machine.vga().segmentData(0xB800), machine.vga().segmentData(0xB800) + 0x10000);
  PutText("", 0, 1, 1, 0x1F, 0xB800);
  EXPECT_TRUE(std::equal(before.begin(), before.end(), machine.vga().segmentData(0xB800))) << "empty text writes nothing";

  // Six characters fill columns 75-80; the other four continue at column 1 of row 6.
  PutText("0123456789", 10, 75, 5, 0x1E, 0xB800);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(Cell(75 + i, 5), '0' + i);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(Cell(1 + i, 6), '6' + i);
  EXPECT_EQ(Cell(80, 5, true), 0x1E);
  EXPECT_EQ(Cell(4, 6, true), 0x1E);

  // The length is passed separately, so the zero byte counts as a character like the rest.
  const char control[] = {0, 7, 13, 31};
  PutText(control, 4, 1, 10, 0x07, 0xB000);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(machine.vga().ReadMemory(0xB000, static_cast<std::uint16_t>(9 * 160 + i * 2)), control[i]);
  }
}

}  // namespace
