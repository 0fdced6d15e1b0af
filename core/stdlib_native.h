// Small helpers shared by the natives' files: the context as the Memory,
// and the result that replaces the arguments on the value stack.
#ifndef NYD_STDLIB_NATIVE_H
#define NYD_STDLIB_NATIVE_H

#include <cstdint>
#include <cstring>

#include "memory.h"

inline Memory* NATMEM(void* context) { return static_cast<Memory*>(context); }

// Replaces the nargs arguments on the stack top by w (pushes it when the
// native has no argument).
inline int natresult(Memory* m, int nargs, uint32_t w) {
  if (nargs == 0) return m->push(w);
  m->stackset(m->getslot(nargs - 1), w);
  m->drop(nargs - 1);
  return 0;
}

// A float word is its IEEE single bits with bit 0 cleared.
inline float NATFLOAT(uint32_t w) {
  float f;
  memcpy(&f, &w, sizeof f);
  return f;
}

#endif
