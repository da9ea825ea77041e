#include "forms/app_file.h"

#include "display/field_editor.h"
#include "display/program_state.h"

namespace {

enum : Word {
  kBufferSize = 128,
  kMaxLine = 255,
};

enum : Byte {
  kDiskFull = 101,  // the file system took fewer bytes than it was handed
};

struct TextFile {
  FileHandle handle;
  Word buffered;
  Byte buffer[kBufferSize];
};

TextFile AppFile;
TextLine OutLine;

char HexDigit(Word value) { return "0123456789ABCDEF"[value & 0x0F]; }

void PutHex(char* at, Word value) {
  for (int i = 3; i >= 0; --i, value = static_cast<Word>(value >> 4)) at[i] = HexDigit(value);
}

// "Runtime error NNN at SSSS:OOOO." at the file call that failed. Nothing is
// restored: the screen stays as it is.
[[noreturn]] void RuntimeError(Word number) {
  char line[] = "Runtime error 000 at 0000:0000.\r\n";
  line[14] = static_cast<char>('0' + number / 100 % 10);
  line[15] = static_cast<char>('0' + number / 10 % 10);
  line[16] = static_cast<char>('0' + number % 10);
  Word segment;
  Word offset;
  DosLastCallSite(segment, offset);
  PutHex(&line[21], segment);
  PutHex(&line[26], offset);
  WriteStdout(line, sizeof line - 1);
  ExitProgram(static_cast<Byte>(number));
}

void StopOnError(Word error) {
  if (error != 0) RuntimeError(error);
}

void PassBuffer() {
  Word written;
  StopOnError(DosWrite(AppFile.handle, AppFile.buffer, AppFile.buffered, written));
  if (written < AppFile.buffered) RuntimeError(kDiskFull);
  AppFile.buffered = 0;
}

void PutByte(Byte value) {
  AppFile.buffer[AppFile.buffered++] = value;
  if (AppFile.buffered == kBufferSize) PassBuffer();
}

}  // namespace

void ReplaceAppFile(const char* name) {
  // Opening for reading only tells whether the file is there; whatever stops
  // the opening counts as absence.
  FileHandle probe;
  if (DosOpenForReading(name, probe) == 0) {
    DosClose(probe);
    StopOnError(DosDelete(name));
  }
  StopOnError(DosCreate(name, AppFile.handle));
  AppFile.buffered = 0;
}

void WriteAppLine(const char* label) {
  OutLine.length = 0;
  for (; *label && OutLine.length < kMaxLine; ++label) OutLine.chars[OutLine.length++] = *label;
  for (Byte i = 0; i < InputLine.length && OutLine.length < kMaxLine; ++i) {
    OutLine.chars[OutLine.length++] = InputLine.chars[i];
  }
  for (Byte i = 0; i < OutLine.length; ++i) PutByte(static_cast<Byte>(OutLine.chars[i]));
  PutByte('\r');
  PutByte('\n');
}

void CloseAppFile() {
  if (AppFile.buffered > 0) PassBuffer();
  StopOnError(DosClose(AppFile.handle));
}
