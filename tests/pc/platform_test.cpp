// The platform operations over the emulated PC, and a program's run.
#include "pc_fixture.h"
#include "platform/emulated/run_program.h"
#include "platform/platform.h"

namespace pc::test {
namespace {

// A disk with no file on it, that takes none.
struct EmptyDisk final : FileSystem {
  FileOutcome Open(const std::string&, std::unique_ptr<HostFile>&) override { return {kFileNotFound, "none"}; }
  FileOutcome Create(const std::string&, std::unique_ptr<HostFile>&) override { return {kAccessDenied, "full"}; }
  FileOutcome Delete(const std::string&) override { return {kFileNotFound, "none"}; }
  std::string ReasonFor(std::uint16_t) const override { return "none"; }
};

MachineConfig WithEmptyDisk() {
  static EmptyDisk disk;
  MachineConfig config;
  config.files = &disk;
  return config;
}

class PlatformTest : public MachineTest {
 protected:
  PlatformTest() : MachineTest(WithEmptyDisk()) {}
  UseMachine use{machine};
};

TEST_F(PlatformTest, DisplayMemoryOperationsWrapWithinTheSegmentUntracedAndFree) {
  const Byte text[] = {'a', 'b', 'c'};
  CopyToDisplay(0xB800, 0xFFFF, text, 3);
  FillDisplay(0xB000, 0x0010, 0x41, 2);
  PokeDisplay(0xB800, 0x0100, 0x7E);
  EXPECT_EQ(vga.ReadMemory(0xB800, 0xFFFF), 'a');
  EXPECT_EQ(vga.ReadMemory(0xB800, 0x0000), 'b');
  EXPECT_EQ(vga.ReadMemory(0xB800, 0x0001), 'c');
  EXPECT_EQ(vga.ReadMemory(0xB000, 0x0011), 0x41);
  EXPECT_EQ(vga.ReadMemory(0xB800, 0x0100), 0x7E);
  EXPECT_TRUE(trace.empty());
  EXPECT_EQ(machine.now(), 0u);
}

TEST_F(PlatformTest, CursorCallsAreTracedWithTheirBytes) {
  Byte start = 0, end = 0;
  BiosReadCursorShape(start, end);
  BiosSetCursorShape(static_cast<Byte>(start | 0x20), end);
  EXPECT_EQ(trace, (std::vector<std::string>{"0 int10 03 06 07", "0 int10 01 26 07"}));
  EXPECT_EQ(vga.crtc(0x0A) & 0x20, 0x20) << "hidden";
}

TEST_F(PlatformTest, PortsGoThroughTheMachine) {
  PortOut(0x3D4, 0x0F);
  EXPECT_EQ(PortIn(0x3D5), 0x00);
  DisableInterrupts();
  EXPECT_FALSE(machine.interruptsEnabled());
  EnableInterrupts();
  EXPECT_TRUE(machine.interruptsEnabled());
  EXPECT_EQ(trace, (std::vector<std::string>{"0 out 03D4 0F", "0 in 03D5 00"}));
}

struct ConsoleCase {
  std::uint8_t mode;
  bool modeSet;
};

TEST(PlatformConsole, InitConsoleSetsMode3OnlyOutsideTheTextModes) {
  const ConsoleCase cases[] = {{0x03, false}, {0x00, false}, {0x02, false}, {0x07, false}, {0x04, true},
                               {0x13, true}};
  for (const ConsoleCase& c : cases) {
    RecordingHost host;
    MachineConfig config;
    config.videoMode = c.mode;
    Machine machine{host, config};
    UseMachine use{machine};
    machine.vga().WriteMemory(0xB800, 0, 'D');
    InitConsole();
    EXPECT_EQ(machine.vga().ReadMemory(0xB800, 0), c.modeSet ? ' ' : 'D') << int(c.mode);
    EXPECT_EQ(machine.bios().videoMode(), c.modeSet ? 3 : c.mode);
    machine.keyboard().CtrlBreak();
    EXPECT_TRUE(machine.keyboard().breakPending()) << "Ctrl-Break armed";
  }
}

TEST_F(PlatformTest, KeysEquipmentAndFiles) {
  host.keys = {0x4D00, 0x1C0D};
  EXPECT_EQ(ReadKeyByte(), 0);
  EXPECT_EQ(ReadKeyByte(), 0x4D);
  EXPECT_EQ(ReadKeyByte(), 0x0D);
  FlushTypeAhead();
  EXPECT_EQ(BiosEquipmentByte(), MachineConfig{}.equipmentByte);
  FileHandle handle = 0;
  EXPECT_EQ(DosOpenForReading("none.app", handle), 2);
  Word segment = 0, offset = 0;
  DosLastCallSite(segment, offset);
  EXPECT_NE(segment, 0);
  EXPECT_EQ(trace, (std::vector<std::string>{"0 key 00", "0 key 4D", "0 key 0D", "0 flush",
                                             "0 dos open none.app -> 2"}));
}

struct RunCase {
  const char* what;
  void (*body)();  // the program's entry
  int exitCode;
  const char* lastLine;
};

TEST(PlatformRun, RunProgramReturnsTheExitCode) {
  const RunCase cases[] = {
      {"returns", [] {}, 0, "0 exit 0"},
      {"exits", [] { ExitProgram(5); }, 5, "0 exit 5"},
      {"ends at Ctrl-Break", [] {
         InitConsole();
         PortOut(0x80, 0);
         ReadKeyByte();
       }, 255, "0 exit 255"},
  };
  for (const RunCase& c : cases) {
    BreakingHost host;
    TracedMachine traced{host};
    EXPECT_EQ(RunProgram(traced.machine, c.body), c.exitCode) << c.what;
    ASSERT_FALSE(traced.trace.empty());
    EXPECT_EQ(traced.trace.back(), c.lastLine) << c.what;
  }
}

TEST(PlatformRun, UseMachineNestsAndRestores) {
  RecordingHost host;
  Machine outer{host}, inner{host};
  UseMachine useOuter{outer};
  {
    UseMachine useInner{inner};
    PortOut(0x3D4, 0x0C);
  }
  PortOut(0x3D4, 0x0D);
  EXPECT_EQ(inner.vga().crtc(0) + 0, 0x5F);
  EXPECT_EQ(inner.now(), kPortAccessDots);
  EXPECT_EQ(outer.now(), kPortAccessDots);
}

}  // namespace
}  // namespace pc::test
