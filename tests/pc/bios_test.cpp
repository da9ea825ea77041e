// BIOS video functions, the equipment byte and the keyboard buffer.
#include "pc_fixture.h"

namespace pc::test {
namespace {

using BiosTest = MachineTest;

// An 80-column text cell takes two bytes, the character first and its attribute after it, so row
// 1, column 1 is at offset (80 + 1) * 2 = 162 and its attribute at 163.
std::uint8_t Character(Vga& vga, int row, int column) {
  return vga.ReadMemory(Vga::kColourSegment, static_cast<std::uint16_t>((row * 80 + column) * 2));
}

TEST_F(BiosTest, Mode3CursorShape) {
  std::uint8_t start, end, row, column;
  machine.bios().ReadCursor(start, end, row, column);
  EXPECT_EQ(start, 0x06);
  EXPECT_EQ(end, 0x07);
  EXPECT_EQ(vga.crtc(0x0A), 0x0D) << "the underline in the 16-line cell";
  EXPECT_EQ(vga.crtc(0x0B), 0x0E);
  EXPECT_EQ(machine.bios().videoMode(), 3);
  EXPECT_EQ(machine.bios().equipmentByte() & 0x30, 0x20) << "80x25 colour";
}

// The first pair is what the caller passes and ReadCursor must return unchanged. The second is
// what registers 0Ah and 0Bh must hold afterwards, which differs only where the shape is scaled.
struct ShapeCase {
  std::uint8_t start, end;
  std::uint8_t crtcStart, crtcEnd;  // what the BIOS programs
};

TEST_F(BiosTest, SetCursorShapeKeepsTheBytesAndProgramsTheCrtc) {
  const ShapeCase cases[] = {
      {0x06, 0x07, 0x0D, 0x0E},  // underline, CGA terms, scaled
      {0x26, 0x07, 0x26, 0x07},  // bit 5: hidden, passed as it is
      {0x00, 0x07, 0x00, 0x0F},  // full block
      {0x0D, 0x0E, 0x0D, 0x0E},  // already in 16-line terms
      {0x20, 0x00, 0x20, 0x00},
  };
  for (const ShapeCase& c : cases) {
    // Each case is judged on its own call. SetCursorShape must reach the CRTC without going
    // through the traced and timed port access, so both the trace and the clock stay at zero.
    trace.clear();
    machine.bios().SetCursorShape(c.start, c.end);
    std::uint8_t start, end, row, column;
    machine.bios().ReadCursor(start, end, row, column);
    EXPECT_EQ(start, c.start);
    EXPECT_EQ(end, c.end);
    EXPECT_EQ(vga.crtc(0x0A), c.crtcStart) << int(c.start) << "," << int(c.end);
    EXPECT_EQ(vga.crtc(0x0B), c.crtcEnd) << int(c.start) << "," << int(c.end);
    EXPECT_TRUE(trace.empty()) << "the BIOS's own register accesses are not the program's";
    EXPECT_EQ(machine.now(), 0u);
  }
}

// B lands in column 1, the backspace steps back onto it and C replaces it, while the bell leaves
// the text as it is. ^C is just two printed characters here. After the last CR LF the cursor is at
// row 2, column 0, which is cell 2 * 80 = 160.
TEST_F(BiosTest, TeletypeAtTheCursor) {
  Bios& bios = machine.bios();
  vga.WriteMemory(Vga::kColourSegment, 1, 0x1F);
  bios.SetCursorPosition(0, 0);
  for (const char c : std::string("AB\bC\a")) bios.Teletype(static_cast<std::uint8_t>(c));
  EXPECT_EQ(Character(vga, 0, 0), 'A');
  EXPECT_EQ(Character(vga, 0, 1), 'C') << "backspace moved back";
  EXPECT_EQ(vga.ReadMemory(Vga::kColourSegment, 1), 0x1F) << "attribute kept";
  for (const char c : std::string("\r\n^C\r\n")) bios.Teletype(static_cast<std::uint8_t>(c));
  EXPECT_EQ(Character(vga, 1, 0), '^');
  EXPECT_EQ(Character(vga, 1, 1), 'C');
  std::uint8_t start, end, row, column;
  bios.ReadCursor(start, end, row, column);
  EXPECT_EQ(row, 2);
  EXPECT_EQ(column, 0);
  EXPECT_EQ(vga.cursorLocation(), 160) << "hardware cursor moved through CRTC 0Eh/0Fh";
}

TEST_F(BiosTest, TeletypeWrapsAndScrollsAtTheBottom) {
  Bios& bios = machine.bios();
  bios.SetCursorPosition(0, 0);
  bios.Teletype('T');
  bios.SetCursorPosition(24, 79);
  // This is the attribute of row 24, column 0, where the cursor stands once it has wrapped. The
  // scroll must fill the new line with it, not with a fixed colour.
  vga.WriteMemory(Vga::kColourSegment, 24 * 160 + 1, 0x4E);
  bios.Teletype('Z');  // last cell: wraps to column 0 and scrolls
  EXPECT_EQ(Character(vga, 23, 79), 'Z') << "scrolled up a line";
  EXPECT_EQ(Character(vga, 24, 0), ' ');
  EXPECT_EQ(vga.ReadMemory(Vga::kColourSegment, 24 * 160 + 1), 0x4E) << "the new line takes the attribute under the cursor";
  EXPECT_NE(Character(vga, 0, 0), 'T') << "the top line went";
  // The cursor is already on the last row, so the line feed moves the text instead of the cursor:
  // Z goes from row 23 to 22 and the cursor stays at cell 1920.
  bios.Teletype('\n');
  EXPECT_EQ(Character(vga, 22, 79), 'Z') << "a line feed at the bottom scrolls too";
  EXPECT_EQ(vga.cursorLocation(), 24 * 80);
}

// The character and the palette entry are changed first so that the mode set has something to
// undo, both in video memory and in the DAC.
TEST_F(BiosTest, ModeSetClearsTheScreenAndResetsTheAdapter) {
  vga.WriteMemory(Vga::kColourSegment, 0, 'Q');
  vga.SetDac(0, 63, 63, 63);
  machine.bios().SetVideoMode(0x03);
  EXPECT_EQ(Character(vga, 0, 0), ' ');
  EXPECT_EQ(vga.ReadMemory(Vga::kColourSegment, 1), 0x07);
  EXPECT_EQ(vga.dacRgb(0), 0u);
}

// The first key exists only at the host, so ReadKey has to idle once to get it. The second is
// already in the buffer, and the idle count must not move.
TEST_F(BiosTest, ReadKeyAsksTheHostWhileTheBufferIsEmpty) {
  host.keys = {0x1C0D};
  EXPECT_EQ(machine.bios().ReadKey(), 0x1C0D);
  EXPECT_EQ(host.idleCalls, 1);
  machine.keyboard().Type(0x011B);
  EXPECT_EQ(machine.bios().ReadKey(), 0x011B);
  EXPECT_EQ(host.idleCalls, 1) << "a waiting key is taken without asking";
}

// Typing never loses a key: 15 words fill the buffer and the other five wait behind it. Taking a
// word lets a queued one move up, so BufferEmpty stays false until all 20 have come out in order.
TEST(Keyboard, FifteenKeysInTheBufferTheRestQueued) {
  Keyboard keyboard;
  for (std::uint16_t i = 1; i <= 20; ++i) keyboard.Type(i);
  EXPECT_EQ(keyboard.waiting(), 20u);
  for (std::uint16_t i = 1; i <= 20; ++i) {
    ASSERT_FALSE(keyboard.BufferEmpty());
    EXPECT_EQ(keyboard.TakeKeyWord(), i);
  }
  EXPECT_TRUE(keyboard.BufferEmpty());
}

// Of 17 keys, words 1 to 15 are in the buffer and are dropped. Words 16 and 17 are still queued,
// so they survive and 16 is the next one taken.
TEST(Keyboard, FlushEmptiesTheBiosBufferOnly) {
  Keyboard keyboard;
  for (std::uint16_t i = 1; i <= 17; ++i) keyboard.Type(i);
  keyboard.FlushBuffer();
  EXPECT_EQ(keyboard.waiting(), 2u) << "keys not yet in the buffer come after the flush";
  EXPECT_EQ(keyboard.TakeKeyWord(), 16);
}

// The zero word is left whether or not the break is armed; arming only decides if it is also noted
// as pending. The note then stays until ClearBreak.
TEST(Keyboard, CtrlBreakLeavesAZeroWordAndIsNotedOnceArmed) {
  Keyboard keyboard;
  keyboard.Type('a');
  keyboard.CtrlBreak();
  EXPECT_FALSE(keyboard.breakPending()) << "not armed";
  EXPECT_EQ(keyboard.TakeKeyWord(), 0x0000) << "the BIOS empties the buffer first";
  EXPECT_TRUE(keyboard.BufferEmpty());
  keyboard.ArmBreak();
  keyboard.CtrlBreak();
  EXPECT_TRUE(keyboard.breakPending());
  keyboard.ClearBreak();
  EXPECT_FALSE(keyboard.breakPending());
}

// Bit 7 marks a release. Type leaves the port as after the key was let go, so scan code 48h reads
// as 48h + 80h = C8h. A word whose high byte is zero has no scan code to show.
TEST(Keyboard, DataPortHoldsTheLastScanCode) {
  Keyboard keyboard;
  EXPECT_GE(keyboard.dataPort(), 0x80) << "no key held";
  keyboard.SetDataPort(0x1C);
  EXPECT_EQ(keyboard.dataPort(), 0x1C);
  keyboard.Type(0x4800);
  EXPECT_EQ(keyboard.dataPort(), 0xC8) << "Up typed and released";
  keyboard.Type(0x0041);
  EXPECT_EQ(keyboard.dataPort(), 0xC8) << "a key word without a scan code leaves it";
}

TEST_F(BiosTest, DataPortReadsThroughPort60) {
  machine.keyboard().SetDataPort(0x1C);
  EXPECT_EQ(In(0x60), 0x1C);
}

}  // namespace
}  // namespace pc::test
