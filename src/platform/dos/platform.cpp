// The platform operations on a real PC under DOS, in real mode. Port and
// display-memory access are a few instructions each; BIOS and DOS services
// go through CallInt. The compiler's own string instructions assume ES = DS,
// so display memory is reached through FS, or through ES put back at once.
#include "platform/platform.h"

#include "platform/dos/realmode.h"

namespace {

enum : Byte {
  kVideoInt = 0x10,
  kKeyboardInt = 0x16,
  kBreakInt = 0x1B,
  kDosInt = 0x21,
  kCtrlCInt = 0x23,
  kCriticalErrorInt = 0x24,
};

enum : Word {
  kBiosDataSegment = 0x0040,
  kEquipmentWord = 0x0010,
  kStdout = 1,
  kCriticalErrorBase = 150,
};

bool ConsoleArmed;
Word SavedBreakOffset;
Word SavedBreakSegment;
// The second byte of an extended key, handed out by the next read.
Byte PendingScanCode;
Word LastCallSegment;
Word LastCallOffset;

Word Dos(Word ax, IntRegs& regs) {
  regs.ax = ax;
  return CallInt(kDosInt, regs);
}

void SetVector(Byte number, void (*handler)()) {
  SetInterruptVector(number, static_cast<Word>(reinterpret_cast<unsigned long>(handler)), CodeSegment());
}

void RestoreBreakVector() {
  if (!ConsoleArmed) return;
  ConsoleArmed = false;
  SetInterruptVector(kBreakInt, SavedBreakOffset, SavedBreakSegment);
}

void TeletypeChar(char c) {
  IntRegs regs{};
  regs.ax = static_cast<Word>(0x0E00 | static_cast<Byte>(c));
  CallInt(kVideoInt, regs);
}

// After a Ctrl-Break: what DOS would do for ^C, then exit 255.
void CheckBreak() {
  if (!BreakSeen) return;
  FlushTypeAhead();
  TeletypeChar('^');
  TeletypeChar('C');
  TeletypeChar('\r');
  TeletypeChar('\n');
  ExitProgram(255);
}

// One DOS file service. A critical error that the INT 24h handler failed
// comes back as error 83 ("fail on INT 24h"); report it by its own code.
Word FileService(Word ax, IntRegs& regs) {
  CriticalSeen = 0;
  if (!Dos(ax, regs)) return 0;
  if (CriticalSeen) return static_cast<Word>(kCriticalErrorBase + CriticalCode);
  return regs.ax;
}

// Each file operation records where the program called it from.
#define RECORD_CALL_SITE()                                  \
  do {                                                      \
    LastCallSegment = CodeSegment();                        \
    LastCallOffset = Address(__builtin_return_address(0));  \
  } while (0)

}  // namespace

void GetInterruptVector(Byte number, Word& offset, Word& segment) {
  IntRegs regs{};
  Dos(static_cast<Word>(0x3500 | number), regs);
  offset = regs.bx;
  segment = regs.es;
}

void SetInterruptVector(Byte number, Word offset, Word segment) {
  // Function 25h takes the vector in DS:DX: DS changes for this one call.
  Word ax = static_cast<Word>(0x2500 | number);
  asm volatile(
      "pushw %%ds\n\t"
      "movw %w1, %%ds\n\t"
      "int $0x21\n\t"
      "popw %%ds"
      : "+a"(ax)
      : "r"(segment), "d"(offset)
      : "memory", "cc");
}

Byte PortIn(Word port) {
  Byte value;
  asm volatile("inb %w1, %b0" : "=a"(value) : "Nd"(port));
  return value;
}

void PortOut(Word port, Byte value) { asm volatile("outb %b0, %w1" : : "a"(value), "Nd"(port)); }

void PokeDisplay(Word segment, Word offset, Byte value) {
  asm volatile(
      "movw %w0, %%fs\n\t"
      "movb %b2, %%fs:(%w1)"
      :
      : "r"(segment), "b"(offset), "q"(value)
      : "memory");
}

void CopyToDisplay(Word segment, Word offset, const Byte* source, Word count) {
  unsigned long di = offset, si = Address(source), cx = count;
  asm volatile(
      "pushw %%es\n\t"
      "movw %w3, %%es\n\t"
      "rep movsb\n\t"
      "popw %%es"
      : "+D"(di), "+S"(si), "+c"(cx)
      : "r"(segment)
      : "memory");
}

void FillDisplay(Word segment, Word offset, Byte value, Word count) {
  unsigned long di = offset, cx = count;
  asm volatile(
      "pushw %%es\n\t"
      "movw %w2, %%es\n\t"
      "rep stosb\n\t"
      "popw %%es"
      : "+D"(di), "+c"(cx)
      : "r"(segment), "a"(value)
      : "memory");
}

void DisableInterrupts() { asm volatile("cli" : : : "memory"); }
void EnableInterrupts() { asm volatile("sti" : : : "memory"); }

void BiosReadCursorShape(Byte& startLine, Byte& endLine) {
  IntRegs regs{};
  regs.ax = 0x0300;  // BH = 0: page 0
  CallInt(kVideoInt, regs);
  startLine = static_cast<Byte>(regs.cx >> 8);
  endLine = static_cast<Byte>(regs.cx);
}

void BiosSetCursorShape(Byte startLine, Byte endLine) {
  IntRegs regs{};
  regs.ax = 0x0100;
  regs.cx = static_cast<Word>(startLine << 8 | endLine);
  CallInt(kVideoInt, regs);
}

Byte BiosEquipmentByte() {
  Byte value;
  asm volatile(
      "movw %w1, %%fs\n\t"
      "movb %%fs:%c2, %b0"
      : "=q"(value)
      : "r"(kBiosDataSegment), "i"(kEquipmentWord));
  return value;
}

void InitConsole() {
  if (ConsoleArmed) return;
  IntRegs regs{};
  regs.ax = 0x0F00;
  CallInt(kVideoInt, regs);
  Byte mode = static_cast<Byte>(regs.ax & 0x7F);  // bit 7: "memory kept" on some BIOSes
  if (mode > 3 && mode != 7) {
    regs = IntRegs{};
    regs.ax = 0x0003;
    CallInt(kVideoInt, regs);
  }

  GetInterruptVector(kBreakInt, SavedBreakOffset, SavedBreakSegment);
  BreakSeen = 0;
  SetVector(kBreakInt, BreakHandler);
  ConsoleArmed = true;
  // DOS puts these two back itself when the program ends.
  SetVector(kCtrlCInt, IgnoreHandler);
  SetVector(kCriticalErrorInt, CriticalHandler);
}

// The keyboard interrupt also puts a zero word into the BIOS buffer on
// Ctrl-Break, which wakes a read already waiting: hence the test on both
// sides of the INT 16h call.
Byte ReadKeyByte() {
  CheckBreak();
  if (PendingScanCode != 0) {
    Byte scan = PendingScanCode;
    PendingScanCode = 0;
    return scan;
  }
  for (;;) {
    IntRegs regs{};  // AH = 0: wait for a key
    CallInt(kKeyboardInt, regs);
    CheckBreak();
    Byte character = static_cast<Byte>(regs.ax);
    Byte scan = static_cast<Byte>(regs.ax >> 8);
    if (scan == 0 && character == 0) continue;  // a break's zero word, no key
    // AL = 0, or E0h for the grey keys of an enhanced keyboard, marks an
    // extended key; E0h with scan code 0 is the character E0h (Alt+224).
    if ((character == 0 || character == 0xE0) && scan != 0) {
      PendingScanCode = scan;
      return 0;
    }
    return character;
  }
}

void FlushTypeAhead() {
  IntRegs regs{};
  Dos(0x0C00, regs);
}

__attribute__((noinline)) Word DosOpenForReading(const char* name, FileHandle& handle) {
  RECORD_CALL_SITE();
  IntRegs regs{};
  regs.dx = Address(name);
  Word error = FileService(0x3D00, regs);
  if (error == 0) handle = regs.ax;
  return error;
}

__attribute__((noinline)) Word DosDelete(const char* name) {
  RECORD_CALL_SITE();
  IntRegs regs{};
  regs.dx = Address(name);
  return FileService(0x4100, regs);
}

__attribute__((noinline)) Word DosCreate(const char* name, FileHandle& handle) {
  RECORD_CALL_SITE();
  IntRegs regs{};
  regs.dx = Address(name);  // CX = 0: ordinary attributes
  Word error = FileService(0x3C00, regs);
  if (error == 0) handle = regs.ax;
  return error;
}

__attribute__((noinline)) Word DosWrite(FileHandle handle, const Byte* data, Word count, Word& written) {
  RECORD_CALL_SITE();
  IntRegs regs{};
  regs.bx = handle;
  regs.cx = count;
  regs.dx = Address(data);
  Word error = FileService(0x4000, regs);
  written = error == 0 ? regs.ax : 0;
  return error;
}

__attribute__((noinline)) Word DosClose(FileHandle handle) {
  RECORD_CALL_SITE();
  IntRegs regs{};
  regs.bx = handle;
  return FileService(0x3E00, regs);
}

void DosLastCallSite(Word& segment, Word& offset) {
  segment = LastCallSegment;
  offset = LastCallOffset;
}

void WriteStdout(const char* text, Word length) {
  IntRegs regs{};
  regs.bx = kStdout;
  regs.cx = length;
  regs.dx = Address(text);
  Dos(0x4000, regs);
}

void ExitProgram(Byte code) {
  RestoreBreakVector();
  IntRegs regs{};
  Dos(static_cast<Word>(0x4C00 | code), regs);
  __builtin_unreachable();
}
