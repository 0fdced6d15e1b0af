// The callback block of the sound outputs.
#include "audio_callback.h"

#include <cstring>

#include "compiler.h"
#include "heap.h"
#include "interpreter.h"
#include "memory.h"
#include "stdlib_native.h"
#include "util.h"

uint32_t audiocbmake(Memory* m) {
  uint32_t block = m->mallocClear(AUDIO_CBSLOTS);
  // A failed root answers 0, the same as a failed allocation. Rooting keeps the block alive
  // between native calls.
  if (!block || m->addroot(block)) return 0;
  return block;
}

int audiocbset(Memory* m, uint32_t block, int slot) {
  // The stored value is whatever sits on top of the stack: the native's single argument.
  m->tabset(block, static_cast<uint32_t>(slot), m->get(0));
  return natresult(m, 1, INTTOVAL(0));
}

// Pushes the callback of a slot on the arguments already pushed (k: how
// their pushes went) and runs it; its result goes to *result when asked
// for, else it is dropped. On failure the stack goes back to depth.
static int audiocbrun(Memory* m, uint32_t cb, int depth, int k, uint32_t* result = nullptr) {
  // A failed argument push skips both pushing and running the callback, and falls through to the
  // cleanup below.
  if (!k) k = m->push(cb);
  if (!k) k = m->util->interpreter->go();
  if (k) {
    // Drops everything above depth, including any arguments already pushed before the failure.
    if (m->getstackused() > depth) m->drop(m->getstackused() - depth);
    return k;
  }
  // A successful run leaves one result on the stack, which is either pulled or dropped.
  if (result) *result = m->pull();
  else m->drop(1);
  return 0;
}

int audiocbdata(Memory* m, uint32_t block, int arg, uint32_t* result) {
  *result = NIL;
  uint32_t cb = TABGET(block, AUDIO_CBDATA);
  if (cb == NIL) return 0;
  // The depth is taken before the argument is pushed, so a failure also removes that argument.
  int depth = m->getstackused();
  return audiocbrun(m, cb, depth, m->push(INTTOVAL(arg)), result);
}

void audiocbcopy(uint32_t result, char* buffer, int size, char silence) {
  if (result == NIL) {
    memset(buffer, silence, static_cast<size_t>(size));
    return;
  }
  uint32_t s = VALTOPNT(result);
  int len = static_cast<int>(STRLEN(s));
  // For a buffer of 4 and a string of 2, the whole buffer is set to silence and then the first 2
  // bytes are overwritten.
  if (len < size) {
    memset(buffer, silence, static_cast<size_t>(size));
    memcpy(buffer, STRSTART(s), static_cast<size_t>(len));
  } else {
    memcpy(buffer, STRSTART(s), static_cast<size_t>(size));
  }
}

int audiocbclose(Memory* m, uint32_t block) {
  uint32_t cb = TABGET(block, AUDIO_CBCLOSE);
  if (cb == NIL) return 0;
  // No arguments are pushed, so k starts at 0 and the callback is pushed directly.
  return audiocbrun(m, cb, m->getstackused(), 0);
}

int audiocbrecord(Memory* m, uint32_t block, const char* bytes, int size, int index) {
  uint32_t cb = TABGET(block, AUDIO_CBRECORD);
  if (cb == NIL) return 0;
  int depth = m->getstackused();
  // If the binary push fails, the index is not pushed, and audiocbrun restores depth.
  int k = m->pushbinary(bytes, size);
  if (!k) k = m->push(INTTOVAL(index));
  return audiocbrun(m, cb, depth, k);
}

int audioregister(Memory* m, const NATIVE functions[AUDIO_NATIVES], void* context) {
  static const char* const soundname[AUDIO_NATIVES] = {
      "soundPlayStart", "soundPlayStop", "soundPlayCbData", "soundPlayCbClose", "soundPlayVolume",
  };
  static const int soundcode[AUDIO_NATIVES] = {5, 0, 1, 1, 2};
  static const char* const soundtype[AUDIO_NATIVES] = {
      "fun[I I I I I]I", "fun[]I", "fun[fun[I]S]I", "fun[fun[]I]I", "fun[I I]I",
  };
  NATIVEVAL soundval[AUDIO_NATIVES];
  // The value table is built from the caller's functions on every call, in table order.
  for (int i = 0; i < AUDIO_NATIVES; i++) soundval[i] = NATIVEFUN(functions[i]);
  return m->util->compiler->addnative(AUDIO_NATIVES, soundname, soundval, soundcode, soundtype, context);
}

int audioregisterrec(Memory* m, const NATIVE functions[AUDIO_RECNATIVES], void* context) {
  static const char* const soundname[AUDIO_RECNATIVES] = {
      "soundPlayStart", "soundPlayStop", "soundPlayCbData", "soundPlayCbClose",
      "soundRecCbData", "soundRecStart", "soundRecStop",    "soundPlayVolume",
  };
  // The argument counts, matching the types: 5, 0, 1, 1, 1, 5, 0, 2.
  static const int soundcode[AUDIO_RECNATIVES] = {5, 0, 1, 1, 1, 5, 0, 2};
  static const char* const soundtype[AUDIO_RECNATIVES] = {
      "fun[I I I I I]I", "fun[]I", "fun[fun[I]S]I", "fun[fun[]I]I", "fun[fun[S I]I]I", "fun[I I I I I]I", "fun[]I",
      "fun[I I]I",
  };
  NATIVEVAL soundval[AUDIO_RECNATIVES];
  for (int i = 0; i < AUDIO_RECNATIVES; i++) soundval[i] = NATIVEFUN(functions[i]);
  return m->util->compiler->addnative(AUDIO_RECNATIVES, soundname, soundval, soundcode, soundtype, context);
}
