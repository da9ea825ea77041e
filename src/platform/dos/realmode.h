// The real-mode services below the platform operations: a BIOS or DOS call
// through a register block, and the interrupt handlers of the console.
#ifndef ZENOBRA_PLATFORM_DOS_REALMODE_H
#define ZENOBRA_PLATFORM_DOS_REALMODE_H

#include "platform/platform.h"

// The registers a BIOS or DOS service takes and returns. DS is always the
// program's own segment; ES goes in and comes back out (for the services
// that answer in ES) and is set back to DS before the routine returns.
struct IntRegs {
  Word ax;
  Word bx;
  Word cx;
  Word dx;
  Word es;
};

// Loads the block, raises interrupt `number`, stores the block; returns the
// carry flag that the service left (1: failed, for DOS).
extern "C" __attribute__((regparm(3))) Word CallInt(Byte number, IntRegs& regs);

// Set by the INT 1Bh handler, read and cleared by the keyboard read.
extern "C" volatile Byte BreakSeen;
// Set by the INT 24h handler with the critical-error code in CriticalCode.
extern "C" volatile Byte CriticalSeen;
extern "C" volatile Byte CriticalCode;

// Interrupt handlers, entered with a far call from the processor: their
// offsets in our code segment.
extern "C" void BreakHandler();
extern "C" void CriticalHandler();
extern "C" void IgnoreHandler();

// DOS functions 35h and 25h.
void GetInterruptVector(Byte number, Word& offset, Word& segment);
void SetInterruptVector(Byte number, Word offset, Word segment);

// The offset of a near pointer in our one segment (CS = DS = ES = SS).
inline Word Address(const void* p) { return static_cast<Word>(reinterpret_cast<unsigned long>(p)); }

inline Word CodeSegment() {
  Word segment;
  asm("movw %%cs, %0" : "=r"(segment));
  return segment;
}

#endif
