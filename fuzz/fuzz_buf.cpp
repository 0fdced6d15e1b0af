// libFuzzer target: the buffer natives (mixers, meters, fades, strfusion,
// substrings, compressor and resonator) called with arguments read from the
// input, over buffers whose bytes and lengths come from the input too.
//
// Input: one byte choosing the native, then for each argument a mode byte
// (nil, small, 16-bit or full 31-bit int; a buffer of the next length byte)
// and its bytes. Besides crashes and sanitizer reports it checks that every
// native leaves exactly one result in place of its arguments.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "compiler.h"
#include "funrecord.h"
#include "memory.h"
#include "terminal.h"
#include "util.h"

namespace {

Terminal* term;
Memory* mem;

void check(bool ok) {
  if (!ok) abort();
}

struct Input {
  const uint8_t* p;
  size_t n;
  uint8_t byte() {
    if (!n) return 0;
    n--;
    return *p++;
  }
  uint32_t word() {
    uint32_t w = 0;
    for (int i = 0; i < 4; i++) w |= static_cast<uint32_t>(byte()) << (8 * i);
    return w;
  }
};

// Natives and their arguments: B a buffer, I an int, i an int kept small
// (sizes of new blocks), F a float, C a compressor, R a resonator.
struct Entry {
  const char* name;
  const char* args;
};
const Entry entries[] = {
    {"bufNew", "i"},
    {"bufClear", "B"},
    {"bufSet", "BII"},
    {"bufSubstr", "BII"},
    {"bufMixStereo16", "BIBIII"},
    {"bufMixMono16", "BIBIII"},
    {"bufMixStereo16to32", "BIBIIIIII"},
    {"bufMixMono16to32", "BIBIIIIII"},
    {"bufMixStereo32to16", "BIBIIIIII"},
    {"bufMixStereo32to32", "BIBIIIIII"},
    {"bufMixStereo32Volume", "BIII"},
    {"bufMixStereo16Volume", "BIII"},
    {"bufMixMono16Volume", "BII"},
    {"bufMixStereo32Amp", "BIII"},
    {"bufMixStereo16Amp", "BIII"},
    {"strfusion", "BIIiII"},
    {"bufFade", "BII"},
    {"compressorNew", "FFFFIFFICI"},
    {"bufStereoCompressor32to16", "BIBIIC"},
    {"resonatorNew", "iFF"},
    {"resonatorProcess", "RBIII"},
};

int call(const char* name) {
  Compiler* c = mem->util->compiler;
  uint32_t ref = c->searchref(VALTOPNT(c->getsystempackage()), name);
  check(ref != 0);
  uint32_t rec = VALTOPNT(TABGET(ref, REF_VAL));
  NATIVE fn = reinterpret_cast<NATIVE>(PNTBLOCKGET(VALTOPNT(TABGET(rec, FUN_BC))));
  int nargs = VALTOINT(TABGET(rec, FUN_NBARGS));
  int before = mem->getstackused();
  int k = fn(mem->getcontext(VALTOINT(TABGET(rec, FUN_GLOBALS))));
  if (!k) check(mem->getstackused() == before - nargs + 1);
  return k;
}

void pushargs(Input& in, const char* args, int depth);

// One argument; 0 when pushed.
int pusharg(Input& in, char kind, int depth) {
  uint8_t mode = in.byte();
  if ((mode & 7) == 0) return mem->push(NIL);
  switch (kind) {
    case 'B': {
      size_t len = in.byte();
      if (mode & 8) len *= 4;
      if (len > in.n) len = in.n;
      int k = mem->pushbinary(reinterpret_cast<const char*>(in.p), static_cast<int>(len));
      in.p += len;
      in.n -= len;
      return k;
    }
    case 'i':
      return mem->push(INTTOVAL(static_cast<int32_t>(in.word() & 0xFFF) - 16));
    case 'I': {
      uint32_t w = in.word();
      int32_t v = (mode & 3) == 1 ? static_cast<int8_t>(w) : (mode & 3) == 2 ? static_cast<int16_t>(w)
                                                                            : static_cast<int32_t>(w);
      return mem->push(INTTOVAL(v));
    }
    case 'F':
      return mem->push(in.word() & ~1u);
    case 'C':
    case 'R':
      if (depth > 0) return mem->push(NIL);
      pushargs(in, kind == 'C' ? "FFFFIFFICI" : "iFF", depth + 1);
      return call(kind == 'C' ? "compressorNew" : "resonatorNew");
  }
  return mem->push(NIL);
}

void pushargs(Input& in, const char* args, int depth) {
  for (const char* a = args; *a; a++) check(!pusharg(in, *a, depth));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  term = new Terminal(0);
  term->setmask(0);
  mem = new Memory(term, nullptr);
  check(!mem->start());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in{data, size};
  const Entry& e = entries[in.byte() % (sizeof entries / sizeof entries[0])];
  int base = mem->getstackused();
  pushargs(in, e.args, 0);
  check(!call(e.name));
  mem->drop(mem->getstackused() - base);
  // Release this input's objects now: the leak checker does not see the
  // pointers that external blocks hold in the heap.
  mem->fullGC();
  mem->fullGC();
  return 0;
}
