// The platform operations on the emulated PC: each is the machine's port
// access, display memory, BIOS or DOS service that the real-mode layer
// performs on the hardware.
#include "platform/platform.h"

#include <cstdio>
#include <string>

#include "pc/bios.h"
#include "pc/dos.h"
#include "pc/keyboard.h"
#include "pc/machine.h"
#include "pc/vga.h"
#include "platform/emulated/run_program.h"

namespace pc {
namespace {

Machine* current = nullptr;

}  // namespace

UseMachine::UseMachine(Machine& machine) : previous_(current) { current = &machine; }

UseMachine::~UseMachine() { current = previous_; }

}  // namespace pc

namespace {

pc::Machine& machine() { return *pc::current; }

void TraceCursor(const char* function, Byte startLine, Byte endLine) {
  if (!machine().tracing()) return;
  char text[24];
  std::snprintf(text, sizeof text, "int10 %s %02X %02X", function, startLine, endLine);
  machine().Trace(text);
}

}  // namespace

Byte PortIn(Word port) { return machine().In(port); }

void PortOut(Word port, Byte value) { machine().Out(port, value); }

void PokeDisplay(Word segment, Word offset, Byte value) { machine().vga().WriteMemory(segment, offset, value); }

void CopyToDisplay(Word segment, Word offset, const Byte* source, Word count) {
  pc::Vga& vga = machine().vga();
  for (Word i = 0; i < count; ++i) vga.WriteMemory(segment, static_cast<Word>(offset + i), source[i]);
}

void FillDisplay(Word segment, Word offset, Byte value, Word count) {
  pc::Vga& vga = machine().vga();
  for (Word i = 0; i < count; ++i) vga.WriteMemory(segment, static_cast<Word>(offset + i), value);
}

void DisableInterrupts() { machine().SetInterruptsEnabled(false); }

void EnableInterrupts() { machine().SetInterruptsEnabled(true); }

void BiosReadCursorShape(Byte& startLine, Byte& endLine) {
  Byte row, column;
  machine().bios().ReadCursor(startLine, endLine, row, column);
  TraceCursor("03", startLine, endLine);
}

void BiosSetCursorShape(Byte startLine, Byte endLine) {
  TraceCursor("01", startLine, endLine);
  machine().bios().SetCursorShape(startLine, endLine);
}

Byte BiosEquipmentByte() { return machine().bios().equipmentByte(); }

// The C start-up's console set-up: a text mode is left as it is (so the
// screen DOS left stays), anything else gets mode 3; Ctrl-Break is armed.
void InitConsole() {
  pc::Bios& bios = machine().bios();
  const Byte mode = bios.videoMode();
  if (!(mode <= 3 || mode == 7)) bios.SetVideoMode(0x03);
  machine().keyboard().ArmBreak();
}

Byte ReadKeyByte() { return machine().dos().ReadKeyByte(); }

void FlushTypeAhead() { machine().dos().FlushTypeAhead(); }

Word DosOpenForReading(const char* name, FileHandle& handle) { return machine().dos().Open(name, handle); }

Word DosDelete(const char* name) { return machine().dos().Delete(name); }

Word DosCreate(const char* name, FileHandle& handle) { return machine().dos().Create(name, handle); }

Word DosWrite(FileHandle handle, const Byte* data, Word count, Word& written) {
  return machine().dos().Write(handle, data, count, written);
}

Word DosClose(FileHandle handle) { return machine().dos().Close(handle); }

void DosLastCallSite(Word& segment, Word& offset) { machine().dos().LastCallSite(segment, offset); }

void WriteStdout(const char* text, Word length) { machine().dos().WriteStdout(text, length); }

void ExitProgram(Byte code) { machine().Exit(code); }
