// The buffer table: the type B (a string block written in place), its basic
// natives, and the registration of the mixers, meters, compressor and
// resonator that live in files of their own.
#include <algorithm>

#include "compiler.h"
#include "stdlib_buf.h"

// bufNew (n): n zero bytes; a negative n gives nil.
static int stdlib_bufNew(void* context) {
  Memory* m = NATMEM(context);
  int32_t n = VALTOINT(m->get(0));
  if (n < 0) return natresult(m, 1, NIL);
  // A nonzero code from the allocation is returned as the native's failure; on success the new
  // block is on top (index 0) and the argument is just below it.
  int k = m->pushnosrc(n);
  if (k) return k;
  // The bytes are set to zero here rather than taken as they come from the allocation.
  memset(STRSTART(VALTOPNT(m->get(0))), 0, static_cast<size_t>(n));
  // Two slots, the argument and the pushed block, give way to the block itself.
  return natresult(m, 2, m->get(0));
}

static int stdlib_bufClear(void* context) {
  Memory* m = NATMEM(context);
  BufBytes b = BUFBYTES(m->get(0));
  if (b.p) memset(b.p, 0, static_cast<size_t>(b.len));
  // A nil buffer has no bytes and is left alone; returning 0 without natresult leaves the single
  // argument in place, so the cleared buffer is the result.
  return 0;
}

// The same block, typed as a string.
static int stdlib_bufToS(void*) { return 0; }

// bufSet (buffer, index, value).
static int stdlib_bufSet(void* context) {
  Memory* m = NATMEM(context);
  BufBytes b = BUFBYTES(BUFARG(m, 3, 0));
  int32_t i = BUFINT(m, 3, 1);
  // Only an index inside 0..len-1 of a non-nil buffer writes; the value keeps its low byte, so 300
  // stores 44, and the buffer is answered either way.
  if (b.p && i >= 0 && i < b.len) b.p[i] = static_cast<uint8_t>(BUFINT(m, 3, 2));
  return natresult(m, 3, BUFARG(m, 3, 0));
}

// bufSubstr (source, start, length): a nil length runs to the end; a
// negative start shortens the length by as much and starts at 0.
static int stdlib_bufSubstr(void* context) {
  Memory* m = NATMEM(context);
  uint32_t src = BUFARG(m, 3, 0), wstart = BUFARG(m, 3, 1), wlen = BUFARG(m, 3, 2);
  if (src == NIL || wstart == NIL) return natresult(m, 3, NIL);
  // Lengths are widened to 64 bits so that srclen - start and len + start cannot overflow: a start
  // of -2147483648 with a nil length gives more than any int32 holds.
  int64_t srclen = STRLEN(VALTOPNT(src));
  int64_t start = VALTOINT(wstart);
  int64_t len = wlen == NIL ? srclen - start : VALTOINT(wlen);
  // Example on a 10-byte source: start -3 with length 5 becomes start 0 with length 2, the first
  // two bytes; start 8 with length 5 is cut to 2 by the min below; start 10, or a length that ends
  // up 0 or less, answers nil.
  if (start < 0) {
    len += start;
    start = 0;
  }
  if (len <= 0 || start >= srclen) return natresult(m, 3, NIL);
  len = std::min(len, srclen - start);
  int k = m->pushnosrc(static_cast<int>(len));
  if (k) return k;
  // The source is still an argument on the stack: the allocation kept it.
  memcpy(STRSTART(VALTOPNT(m->get(0))), STRSTART(VALTOPNT(BUFARG(m, 4, 0))) + start, static_cast<size_t>(len));
  // The three arguments and the new block, four slots in all, give way to the copy.
  return natresult(m, 4, m->get(0));
}

// Four parallel tables: entry i of the names, values, codes and types describes one native, type
// or constant; a null name with a zero value marks the types B, Compressor and Resonator, which
// only their type text names.
static const char* const stdlibbufname[] = {
    nullptr,
    "bufNew",
    "bufClear",
    "bufToS",
    "bufSet",
    "bufMixStereo16",
    "bufMixMono16",
    "bufSubstr",
    "bufMixStereo16to32",
    "bufMixMono16to32",
    "bufMixStereo32to16",
    "bufMixStereo32to32",
    "bufMixStereo32Volume",
    "bufMixStereo16Volume",
    "bufMixMono16Volume",
    "bufMixStereo32Amp",
    "bufMixStereo16Amp",
    "strfusion",
    nullptr,
    "compressorNew",
    "bufStereoCompressor32to16",
    "COMPRESSOR_PREPROC",
    "COMPRESSOR_PEAK",
    "COMPRESSOR_AVERAGE",
    "COMPRESSOR_RMS",
    nullptr,
    "resonatorNew",
    "resonatorProcess",
    "bufFade",
};

// The four compressor constants are 1, 2, 4 and 8, distinct powers of two.
static const NATIVEVAL stdlibbufval[] = {
    0,
    NATIVEFUN(stdlib_bufNew),
    NATIVEFUN(stdlib_bufClear),
    NATIVEFUN(stdlib_bufToS),
    NATIVEFUN(stdlib_bufSet),
    NATIVEFUN(stdlib_bufMixStereo16),
    NATIVEFUN(stdlib_bufMixMono16),
    NATIVEFUN(stdlib_bufSubstr),
    NATIVEFUN(stdlib_bufMixStereo16to32),
    NATIVEFUN(stdlib_bufMixMono16to32),
    NATIVEFUN(stdlib_bufMixStereo32to16),
    NATIVEFUN(stdlib_bufMixStereo32to32),
    NATIVEFUN(stdlib_bufMixStereo32Volume),
    NATIVEFUN(stdlib_bufMixStereo16Volume),
    NATIVEFUN(stdlib_bufMixMono16Volume),
    NATIVEFUN(stdlib_bufMixStereo32Amp),
    NATIVEFUN(stdlib_bufMixStereo16Amp),
    NATIVEFUN(stdlib_strfusion),
    0,
    NATIVEFUN(stdlib_compressorNew),
    NATIVEFUN(stdlib_bufStereoCompressor32to16),
    INTTOVAL(1),
    INTTOVAL(2),
    INTTOVAL(4),
    INTTOVAL(8),
    0,
    NATIVEFUN(stdlib_resonatorNew),
    NATIVEFUN(stdlib_resonatorProcess),
    NATIVEFUN(stdlib_bufFade),
};

// Each code is its function's argument count, CODE_TYPE for a type and CODE_VAR for a constant:
// bufSet's 3 matches fun[B I I]B, and compressorNew's 10 the ten types in its brackets.
static const int stdlibbufcode[] = {
    CODE_TYPE, 1, 1, 1, 3, 6, 6, 3, 9, 9, 9, 9, 4, 4, 3, 4, 4, 6,
    CODE_TYPE, 10, 6, CODE_VAR, CODE_VAR, CODE_VAR, CODE_VAR,
    CODE_TYPE, 3, 5, 3,
};

static const char* const stdlibbuftype[] = {
    "B",
    "fun[I]B",
    "fun[B]B",
    "fun[B]S",
    "fun[B I I]B",
    "fun[B I S I I I] B",
    "fun[B I S I I I]B",
    "fun[S I I]B",
    "fun[B I S I I I I I I]B",
    "fun[B I S I I I I I I]B",
    "fun[B I S I I I I I I]B",
    "fun[B I S I I I I I I]B",
    "fun[S I I I]I",
    "fun[S I I I]I",
    "fun[S I I]I",
    "fun[S I I I]I",
    "fun[S I I I]I",
    "fun[S I I I I I]S",
    "Compressor",
    "fun[F F F F I F F I Compressor I]Compressor",
    "fun[B I S I I Compressor]I",
    "I",
    "I",
    "I",
    "I",
    "Resonator",
    "fun[I F F]Resonator",
    "fun[Resonator S I I I]F",
    "fun[B I I]B",
};

// The asserts hold the four tables to the 29 entries that addstdlibbuf passes, so an entry added
// to one table alone fails to compile.
static_assert(sizeof(stdlibbufname) / sizeof(stdlibbufname[0]) == 29, "buffer table size");
static_assert(sizeof(stdlibbufval) / sizeof(stdlibbufval[0]) == 29, "buffer table size");
static_assert(sizeof(stdlibbufcode) / sizeof(stdlibbufcode[0]) == 29, "buffer table size");
static_assert(sizeof(stdlibbuftype) / sizeof(stdlibbuftype[0]) == 29, "buffer table size");

// Registers all 29 entries through addnative and answers its result.
int Compiler::addstdlibbuf() { return addnative(29, stdlibbufname, stdlibbufval, stdlibbufcode, stdlibbuftype, m); }
