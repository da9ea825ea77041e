// TESTRUN.COM, the driver of the DOSBox sessions:
//
//   TESTRUN [/B ticks] [/Q ticks] [/C code] [/V file] [/A file] [/F file] program [args]
//
// Runs the program through DOS EXEC, as COMMAND.COM does, and then writes to
// standard output (which the program shares) what a batch file cannot see:
//
//   exit N          the program's exit code (INT 21h function 4Dh, AL)
//   termination N   how it ended (AH: 0 normal, 1 Ctrl-C, 2 critical error)
//   int1b kept      or "changed": whether INT 1Bh points where it did before
//   caret yes       or "no": "^C" at the start of the row above the cursor
//   esc T C         the BIOS tick and PIT count when the last Esc was read
//   end T C         the same when the program had ended ("esc none" if no Esc)
//
// /B raises Ctrl-Break as the keyboard interrupt does (INT 1Bh, then the zero
// word into the BIOS buffer) on the given timer tick after the start; /Q
// raises only INT 1Bh. /C makes the program's first create meet a critical
// error with that code, as DOS raises it (DOSBox never does). /V writes the
// 32 KiB of segment B800h, as the program will find them, to a file first;
// /A writes them as the program left them. /F writes the VGA BIOS's 8x16
// font (256 glyphs of 16 bytes, INT 10h AX=1130h BH=06h) to a file first.
// Afterwards the driver sets video mode 3, so that every run starts from the
// same screen.
#include "platform/dos/realmode.h"
#include "platform/platform.h"

namespace {

struct TimeStamp {
  Word ticks;  // low word of the BIOS tick count
  Word count;  // PIT channel 0, counting down in mode 2
};

struct ExecBlock {
  Word environment;  // 0: a copy of ours
  Word tailOffset, tailSegment;
  Word fcb1Offset, fcb1Segment;
  Word fcb2Offset, fcb2Segment;
};

}  // namespace

extern "C" {
__attribute__((regparm(3))) Word ExecProgram(const char* path, ExecBlock* block);
__attribute__((regparm(3))) void TakeTimeStamp(TimeStamp* stamp);
__attribute__((regparm(3))) void FontAddress(Word where[2]);
void TimerHook();
void KeyboardHook();
void DosHook();
extern Word OldTimer[2];
extern Word OldKeyboard[2];
extern Word OldDos[2];
extern Word CriticalError;
extern Byte CriticalArmed;
extern volatile TimeStamp EscStamp;
extern volatile Byte EscSeen;
extern volatile Word BreakTick;
extern volatile Byte BreakStuffsZero;
extern char __paragraphs[];
extern const Byte CommandTail[];  // PSP offset 80h: length, text, CR
}

namespace {

enum : Byte { kTimerTickInt = 0x1C, kBreakInt = 0x1B, kKeyboardInt = 0x16, kDosInt = 0x21 };

void Print(const char* text) {
  Word length = 0;
  while (text[length] != 0) ++length;
  WriteStdout(text, length);
}

void PrintNumber(unsigned long value) {
  char digits[12];
  int at = sizeof digits;
  digits[--at] = 0;
  do {
    digits[--at] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  Print(&digits[at]);
}

void PrintLine(const char* name, const char* value) {
  Print(name);
  Print(" ");
  Print(value);
  Print("\r\n");
}

void PrintStamp(const char* name, Word ticks, Word count) {
  Print(name);
  Print(" ");
  PrintNumber(ticks);
  Print(" ");
  PrintNumber(count);
  Print("\r\n");
}

[[noreturn]] void Fail(const char* message) {
  Print("testrun: ");
  Print(message);
  Print("\r\n");
  ExitProgram(1);
}

void CopyFromDisplay(Word segment, Word offset, Byte* destination, Word count) {
  unsigned long si = offset, di = Address(destination), cx = count;
  asm volatile(
      "pushw %%ds\n\t"
      "movw %w3, %%ds\n\t"
      "rep movsb\n\t"
      "popw %%ds"
      : "+S"(si), "+D"(di), "+c"(cx)
      : "r"(segment)
      : "memory");
}

Byte PeekDisplay(Word offset) {
  Byte value;
  CopyFromDisplay(0xB800, offset, &value, 1);
  return value;
}

// Writes `size` bytes (a multiple of 512) from segment:offset to a file.
void DumpMemory(const char* name, Word segment, Word offset, Word size) {
  static Byte block[512];
  FileHandle file;
  if (DosCreate(name, file) != 0) Fail("cannot create a dump");
  for (Word done = 0; done < size; done = static_cast<Word>(done + sizeof block)) {
    CopyFromDisplay(segment, static_cast<Word>(offset + done), block, sizeof block);
    Word written;
    if (DosWrite(file, block, sizeof block, written) != 0 || written != sizeof block) {
      Fail("cannot write a dump");
    }
  }
  DosClose(file);
}

void DumpDisplay(const char* name) { DumpMemory(name, 0xB800, 0, 0x8000); }

// PIT channel 0 in mode 2 (rate generator) with the BIOS's divisor of 65536:
// the tick rate stays, and the count runs down once per tick, so that it
// can be read as a time within the tick. Mode 3, the BIOS's own, counts
// down twice per tick.
void SetTimerMode(Byte command) {
  DisableInterrupts();
  PortOut(0x43, command);
  PortOut(0x40, 0);
  PortOut(0x40, 0);
  EnableInterrupts();
}

const char* SkipBlanks(const char* p) {
  while (*p == ' ' || *p == '\t') ++p;
  return p;
}

// Reads a decimal number and the end of its word.
const char* ReadNumber(const char* p, Word& value) {
  p = SkipBlanks(p);
  value = 0;
  while (*p >= '0' && *p <= '9') value = static_cast<Word>(value * 10 + (*p++ - '0'));
  return p;
}

// Copies one word to `out` as a string; returns what follows it.
const char* ReadWord(const char* p, char* out, Word room) {
  p = SkipBlanks(p);
  Word n = 0;
  while (*p != 0 && *p != ' ' && *p != '\t' && n + 1 < room) out[n++] = *p++;
  out[n] = 0;
  return p;
}

}  // namespace

void ProgramMain() {
  static char line[128];
  static char dumpName[80];
  static char afterName[80];
  static char fontName[80];
  static char program[80];
  static char tail[128];

  Byte length = CommandTail[0];
  for (Byte i = 0; i < length; ++i) line[i] = static_cast<char>(CommandTail[1 + i]);
  line[length] = 0;

  const char* p = SkipBlanks(line);
  while (p[0] == '/') {
    char option = static_cast<char>(p[1] & ~0x20);
    p += 2;
    if (option == 'B' || option == 'Q') {
      Word tick;
      p = ReadNumber(p, tick);
      BreakTick = tick;
      BreakStuffsZero = option == 'B';
    } else if (option == 'C') {
      p = ReadNumber(p, CriticalError);
      CriticalArmed = 1;
    } else if (option == 'V') {
      p = ReadWord(p, dumpName, sizeof dumpName);
    } else if (option == 'A') {
      p = ReadWord(p, afterName, sizeof afterName);
    } else if (option == 'F') {
      p = ReadWord(p, fontName, sizeof fontName);
    } else {
      Fail("unknown option");
    }
    p = SkipBlanks(p);
  }
  p = ReadWord(p, program, sizeof program);
  if (program[0] == 0) Fail("usage: TESTRUN [/B ticks] [/Q ticks] [/C code] [/V file] [/A file] [/F file] program [args]");
  // The program's command tail: its length, the text from the blank after
  // the program's name, a CR.
  Word n = 0;
  while (p[n] != 0 && n < 126) {
    tail[1 + n] = p[n];
    ++n;
  }
  tail[0] = static_cast<char>(n);
  tail[1 + n] = '\r';

  // Keep only our own image and stack, so that DOS has memory to load into.
  IntRegs regs{};
  regs.ax = 0x4A00;
  regs.bx = Address(__paragraphs);
  regs.es = CodeSegment();
  if (CallInt(0x21, regs)) Fail("cannot shrink the memory block");

  if (fontName[0] != 0) {
    Word font[2];
    FontAddress(font);
    DumpMemory(fontName, font[0], font[1], 4096);
  }
  if (dumpName[0] != 0) DumpDisplay(dumpName);

  Word breakBefore[2];
  GetInterruptVector(kBreakInt, breakBefore[0], breakBefore[1]);
  GetInterruptVector(kTimerTickInt, OldTimer[0], OldTimer[1]);
  GetInterruptVector(kKeyboardInt, OldKeyboard[0], OldKeyboard[1]);
  GetInterruptVector(kDosInt, OldDos[0], OldDos[1]);
  SetTimerMode(0x34);
  SetInterruptVector(kKeyboardInt, Address(reinterpret_cast<const void*>(KeyboardHook)), CodeSegment());
  SetInterruptVector(kTimerTickInt, Address(reinterpret_cast<const void*>(TimerHook)), CodeSegment());
  bool hookDos = CriticalArmed != 0;
  if (hookDos) SetInterruptVector(kDosInt, Address(reinterpret_cast<const void*>(DosHook)), CodeSegment());

  Word segment = CodeSegment();
  ExecBlock block = {0, Address(tail), segment, 0x5C, segment, 0x6C, segment};
  Word error = ExecProgram(program, &block);
  TimeStamp end;
  TakeTimeStamp(&end);

  SetInterruptVector(kTimerTickInt, OldTimer[0], OldTimer[1]);
  SetInterruptVector(kKeyboardInt, OldKeyboard[0], OldKeyboard[1]);
  if (hookDos) SetInterruptVector(kDosInt, OldDos[0], OldDos[1]);
  SetTimerMode(0x36);
  if (error != 0) Fail("cannot run the program");

  if (afterName[0] != 0) DumpDisplay(afterName);

  Word breakAfter[2];
  GetInterruptVector(kBreakInt, breakAfter[0], breakAfter[1]);
  bool kept = breakAfter[0] == breakBefore[0] && breakAfter[1] == breakBefore[1];
  if (!kept) SetInterruptVector(kBreakInt, breakBefore[0], breakBefore[1]);

  regs = IntRegs{};
  regs.ax = 0x4D00;
  CallInt(0x21, regs);
  Word result = regs.ax;

  // "^C" CR LF leaves the cursor at the start of the row below the caret
  // (or on the same bottom row, the screen having scrolled up).
  regs = IntRegs{};
  regs.ax = 0x0300;
  CallInt(0x10, regs);
  Byte row = static_cast<Byte>(regs.dx >> 8);
  Byte column = static_cast<Byte>(regs.dx);
  Word caretAt = static_cast<Word>((row - 1) * 160);
  bool caret = row > 0 && column == 0 && PeekDisplay(caretAt) == '^' && PeekDisplay(caretAt + 2) == 'C';

  regs = IntRegs{};
  regs.ax = 0x0003;
  CallInt(0x10, regs);

  Print("exit ");
  PrintNumber(result & 0xFF);
  Print("\r\ntermination ");
  PrintNumber(result >> 8);
  Print("\r\n");
  PrintLine("int1b", kept ? "kept" : "changed");
  PrintLine("caret", caret ? "yes" : "no");
  if (EscSeen) {
    PrintStamp("esc", EscStamp.ticks, EscStamp.count);
  } else {
    PrintLine("esc", "none");
  }
  PrintStamp("end", end.ticks, end.count);
  ExitProgram(0);
}
