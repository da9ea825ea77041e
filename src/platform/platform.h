// The machine beneath the program: the operations of a PC with a VGA, its
// BIOS and DOS that the program uses, and nothing else. The real-mode layer
// (platform/dos) performs them on the hardware; the emulated PC
// (platform/emulated over pc/) performs them on its model of that hardware.
//
// Freestanding: no standard headers, so that the program builds for both.
#ifndef ZENOBRA_PLATFORM_PLATFORM_H
#define ZENOBRA_PLATFORM_PLATFORM_H

typedef unsigned char Byte;   // 8 bits
typedef unsigned short Word;  // 16 bits, also under -m16 where int is 32
typedef Word FileHandle;

// 8-bit port access.
Byte PortIn(Word port);
void PortOut(Word port, Byte value);

// Display memory at segment:offset (B800h or B000h). Offsets wrap within the
// segment.
void PokeDisplay(Word segment, Word offset, Byte value);
void CopyToDisplay(Word segment, Word offset, const Byte* source, Word count);
void FillDisplay(Word segment, Word offset, Byte value, Word count);

// Processor interrupt flag (cli / sti).
void DisableInterrupts();
void EnableInterrupts();

// INT 10h function 03h for page 0: the cursor's start-line and end-line
// bytes (the position it also returns is not wanted).
void BiosReadCursorShape(Byte& startLine, Byte& endLine);
// INT 10h function 01h: sets the cursor shape; bit 5 of the start line hides it.
void BiosSetCursorShape(Byte startLine, Byte endLine);
// Low byte of the BIOS equipment word at 0040h:0010h.
Byte BiosEquipmentByte();

// Sets up the console before the program's own first step: mode 3 unless a
// text mode (0-3, 7) is already set, and Ctrl-Break armed.
void InitConsole();
// One key byte, waiting as long as it takes: an ordinary key gives its
// character, an extended key 0 and then its scan code on the next call.
// After a Ctrl-Break this empties the type-ahead, writes "^C" and a line
// break through the BIOS and ends the program with exit code 255.
Byte ReadKeyByte();
// DOS function 0Ch with AL = 0: empties the keyboard's type-ahead buffer.
void FlushTypeAhead();

// DOS file services on a name without drive or directory (ASCIIZ). Each
// returns 0 on success, else the DOS error number, or 150 plus the critical
// error code when the disk raised a critical error (the call then fails:
// nothing is ever asked of the user).
Word DosOpenForReading(const char* name, FileHandle& handle);
Word DosDelete(const char* name);
Word DosCreate(const char* name, FileHandle& handle);
// `written` receives how many bytes the file system took; fewer than `count`
// means the disk is full.
Word DosWrite(FileHandle handle, const Byte* data, Word count, Word& written);
Word DosClose(FileHandle handle);
// Code location (segment:offset) of the program's most recent call of a DOS
// file service above, for the run-time error line.
void DosLastCallSite(Word& segment, Word& offset);

// Bytes to standard output (DOS handle 1).
void WriteStdout(const char* text, Word length);
// Ends the program with an exit code (DOS function 4Ch).
[[noreturn]] void ExitProgram(Byte code);

// The program's entry, called by the machine once the platform is ready.
void ProgramMain();

#endif
