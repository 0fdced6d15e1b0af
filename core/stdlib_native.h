// Small helpers shared by the natives' files: the context as the Memory,
// and the result that replaces the arguments on the value stack.
#ifndef NYD_STDLIB_NATIVE_H
#define NYD_STDLIB_NATIVE_H

#include <cstdint>
#include <cstring>

#include "memory.h"
#include "terminal.h"

inline Memory* NATMEM(void* context) { return static_cast<Memory*>(context); }

// Replaces the nargs arguments on the stack top by w (pushes it when the
// native has no argument).
inline int natresult(Memory* m, int nargs, uint32_t w) {
  if (nargs == 0) return m->push(w);
  m->stackset(m->getslot(nargs - 1), w);
  m->drop(nargs - 1);
  return 0;
}

// A string handed to the system as a zero-terminated text (a path, a
// command, a statement, an address, a name) would be read only up to its
// first zero byte, and reach another file or run another command than the
// one the program built. True, after a warning naming the native, when w is
// such a string; nil and strings without a zero byte pass.
inline bool natzerobyte(Memory* m, const char* native, uint32_t w) {
  if (w == NIL) return false;
  uint32_t a = VALTOPNT(w);
  if (!memchr(STRSTART(a), 0, STRLEN(a))) return false;
  m->term->printf(2, "%s : string holding a zero byte refused\n", native);
  return true;
}

// The float of a word (words are made by FLOATTOVAL, core/heap.h).
inline float NATFLOAT(uint32_t w) { return VALTOFLOAT(w); }

#endif
