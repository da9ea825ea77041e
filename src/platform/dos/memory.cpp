// The memory routines that the compiler may call even in a freestanding
// program (block copies and clears of structures). DS = ES throughout.
#include "platform/platform.h"

extern "C" {

void* memcpy(void* destination, const void* source, unsigned long count) {
  void* d = destination;
  asm volatile("rep movsb" : "+D"(d), "+S"(source), "+c"(count) : : "memory");
  return destination;
}

void* memmove(void* destination, const void* source, unsigned long count) {
  if (destination <= source) return memcpy(destination, source, count);
  void* d = static_cast<Byte*>(destination) + count - 1;
  const void* s = static_cast<const Byte*>(source) + count - 1;
  asm volatile("std\n\trep movsb\n\tcld" : "+D"(d), "+S"(s), "+c"(count) : : "memory");
  return destination;
}

void* memset(void* destination, int value, unsigned long count) {
  void* d = destination;
  asm volatile("rep stosb" : "+D"(d), "+c"(count) : "a"(value) : "memory");
  return destination;
}

int memcmp(const void* a, const void* b, unsigned long count) {
  const Byte* p = static_cast<const Byte*>(a);
  const Byte* q = static_cast<const Byte*>(b);
  for (; count != 0; --count, ++p, ++q) {
    if (*p != *q) return *p - *q;
  }
  return 0;
}
}
