// The string compressor behind zip and unzip: a dictionary coder with 9- to
// 12-bit codes packed most significant bit first.
//
// Programs keep compressed strings in their files and messages, so the
// format is fixed: byte 0 is 'Z' (codes follow) or 'z' (the bytes follow
// unchanged). Codes 0-255 are bytes, 256 resets the dictionary, 257 ends
// the stream, 258-4095 are entries in the order they were made. What is
// coded is the string followed by its zero byte, so unzip always gives the
// bytes plus one zero byte, in both forms.
//
// The coded form does not say how long its output is, and one 12-bit code
// may stand for thousands of bytes: a few hundred KB can ask for gigabytes.
// unzip therefore decodes twice: first counting the bytes (each entry knows
// its length, so this costs one step per code and allocates nothing), then,
// when they fit in a string, writing them into the new string itself.
#include <cstdlib>
#include <cstring>

#include "stdlib_str.h"
#include "terminal.h"

namespace {

constexpr int DICT_CAPACITY = 4096;
constexpr int CODE_RESET = 256;
constexpr int CODE_END = 257;

// Entry: byte, parent (-1 for roots), first child, next sibling (-1: none),
// and the length of its bytes and the root of its chain, so that the
// decoder's steps cost the same for every entry however long.
enum { E_BYTE, E_PARENT, E_CHILD, E_SIBLING, E_LENGTH, E_ROOT, E_INTS };

// What decode answers besides 0.
constexpr int DECODE_BAD = -1;      // damaged or not this format
constexpr int DECODE_TOOLONG = -2;  // the output would pass MAX_LENGTH

struct Dict {
  uint8_t* out;       // the encoder's output (room for inlen bytes)
  int64_t outlen;     // bytes the encoder produced, kept in out or not
  uint8_t* dst;       // the decoder's output; null while it only counts
  int64_t dstlen;     // bytes the decoder produced
  int64_t dstcap;     // room at dst
  const uint8_t* in;
  int inlen;     // without the zero byte, which is still read as the last byte
  int inpos;
  int count;     // next free code
  int capacity;
  int* entries;  // E_INTS ints per entry
  int current;   // -1 for none
  uint32_t dacc;  // decoder bits
  int dbits;
  uint32_t eacc;  // encoder bits
  int ebits;
};

int* entry(Dict* d, int code) { return d->entries + E_INTS * code; }

int Mopendict(Dict* d, int capacity) {
  d->capacity = capacity;
  d->entries = static_cast<int*>(malloc(sizeof(int) * E_INTS * static_cast<size_t>(capacity)));
  d->dacc = d->eacc = 0;
  d->dbits = d->ebits = 0;
  return d->entries ? 0 : MTLERR_OM;
}

void Mclosedict(Dict* d) {
  free(d->entries);
  d->entries = nullptr;
}

// Adds (byte, parent) as the parent's newest child; its code or -1 when full.
int Madddict(Dict* d, int byte, int parent) {
  if (d->count >= d->capacity) return -1;
  int code = d->count++;
  int* e = entry(d, code);
  e[E_BYTE] = byte;
  e[E_PARENT] = parent;
  e[E_CHILD] = -1;
  e[E_SIBLING] = -1;
  e[E_LENGTH] = parent >= 0 ? entry(d, parent)[E_LENGTH] + 1 : 1;
  e[E_ROOT] = parent >= 0 ? entry(d, parent)[E_ROOT] : code;
  if (parent >= 0) {
    e[E_SIBLING] = entry(d, parent)[E_CHILD];
    entry(d, parent)[E_CHILD] = code;
  }
  return code;
}

void Minidict(Dict* d) {
  d->count = 0;
  for (int b = 0; b < 256; b++) Madddict(d, b, -1);
  Madddict(d, 0, -1);  // the reset and end codes: never matched
  Madddict(d, 0, -1);
  d->current = -1;
}

int Mfindmotif(Dict* d, int code, int byte) {
  for (int c = entry(d, code)[E_CHILD]; c >= 0; c = entry(d, c)[E_SIBLING])
    if (entry(d, c)[E_BYTE] == byte) return c;
  return -1;
}

// The root of an entry's chain, whose byte is the entry's first byte.
int Mbigfather(Dict* d, int code) { return entry(d, code)[E_ROOT]; }

int Mcharin(Dict* d) { return d->inpos <= d->inlen ? d->in[d->inpos++] : -1; }

// The coded form is only kept when it is no longer than the input (else
// the stored form is the result): bytes past that are counted, not kept, so
// the output never holds more than the input's length.
void Mcharout(Dict* d, int c) {
  if (d->outlen < d->inlen) d->out[d->outlen] = static_cast<uint8_t>(c);
  d->outlen++;
}

int encwidth(int count) { return count <= 511 ? 9 : count <= 1023 ? 10 : count <= 2047 ? 11 : 12; }
int decwidth(int count) { return count <= 510 ? 9 : count <= 1022 ? 10 : count <= 2046 ? 11 : 12; }

void Mcodeout(Dict* d, int code, int width) {
  d->eacc = (d->eacc << width) + static_cast<uint32_t>(code);
  d->ebits += width;
  while (d->ebits >= 8) {
    d->ebits -= 8;
    Mcharout(d, static_cast<int>((d->eacc >> d->ebits) & 255));
  }
}

// The next code, or -1 when the input ends inside it.
int Mgetcode(Dict* d) {
  int width = decwidth(d->count);
  while (d->dbits < width) {
    int c = Mcharin(d);
    if (c < 0) return -1;
    d->dacc = (d->dacc << 8) + static_cast<uint32_t>(c);
    d->dbits += 8;
  }
  d->dbits -= width;
  return static_cast<int>((d->dacc >> d->dbits) & ((1u << width) - 1));
}

void Mflushout(Dict* d) {
  if (d->ebits > 0) Mcharout(d, static_cast<int>((d->eacc << (8 - d->ebits)) & 255));
  d->ebits = 0;
}

// One encoder step over the input byte b.
void Maddchar(Dict* d, int b) {
  int next = d->current < 0 ? b : Mfindmotif(d, d->current, b);
  if (next >= 0) {
    d->current = next;
    return;
  }
  Mcodeout(d, d->current, encwidth(d->count));
  if (Madddict(d, b, d->current) < 0) {
    Mcodeout(d, CODE_RESET, 12);
    Minidict(d);
  }
  d->current = b;
}

void Mlastchar(Dict* d) {
  if (d->current >= 0) {
    Mcodeout(d, d->current, encwidth(d->count));
    d->count++;  // the entry the decoder will make on reading it
  }
  Mcodeout(d, CODE_END, encwidth(d->count));
  Mflushout(d);
}

// Writes the bytes of an entry (only counts them while there is no output
// yet), from its last byte up its chain of parents. 0, or DECODE_TOOLONG as
// soon as the output would pass the longest string.
int Mbufout(Dict* d, int code) {
  int64_t n = entry(d, code)[E_LENGTH];
  if (d->dstlen + n > MAX_LENGTH) return DECODE_TOOLONG;
  if (d->dst) {
    if (d->dstlen + n > d->dstcap) return DECODE_BAD;  // the counting pass would have seen it
    uint8_t* p = d->dst + d->dstlen + n;
    for (int c = code; c >= 0; c = entry(d, c)[E_PARENT]) *--p = static_cast<uint8_t>(entry(d, c)[E_BYTE]);
  }
  d->dstlen += n;
  return 0;
}

// One decoder step over a code other than the reset and end codes: 0,
// DECODE_BAD or DECODE_TOOLONG.
int Mxcode(Dict* d, int code) {
  int k;
  if (d->current < 0) {
    if (code >= d->count) return DECODE_BAD;
    if ((k = Mbufout(d, code))) return k;
  } else if (code < d->count) {
    if ((k = Mbufout(d, code))) return k;
    Madddict(d, entry(d, Mbigfather(d, code))[E_BYTE], d->current);
  } else if (code == d->count) {
    code = Madddict(d, entry(d, Mbigfather(d, d->current))[E_BYTE], d->current);
    if (code < 0) return DECODE_BAD;
    if ((k = Mbufout(d, code))) return k;
  } else {
    return DECODE_BAD;
  }
  d->current = code;
  return 0;
}

// Decodes the codes after the 'Z' into dst (counting only when it is null).
int decode(Dict* d, uint8_t* dst, int64_t dstcap) {
  d->inpos = 1;
  d->dacc = 0;
  d->dbits = 0;
  d->dst = dst;
  d->dstlen = 0;
  d->dstcap = dstcap;
  Minidict(d);
  for (;;) {
    int code = Mgetcode(d);
    if (code < 0) return DECODE_BAD;
    if (code == CODE_END) return 0;
    if (code == CODE_RESET) {
      Minidict(d);
    } else if (int k = Mxcode(d, code)) {
      return k;
    }
  }
}

// Out of memory, with the argument replaced by nil so that the height of the
// stack is right and this is the error reported.
int outofmemory(Memory* m) {
  natresult(m, 1, NIL);
  return MTLERR_OM;
}

}  // namespace

// The coded form is made in a new string as long as the stored form ('z'
// and the bytes), which is the result when the coded form is longer; else it
// is cut in place to the coded bytes. No buffer outside the heap is
// filled and copied: a large string costs per byte what a small one does.
static int zip(Memory* m) {
  uint32_t s = m->get(0);
  if (s == NIL) return 0;
  int len = static_cast<int>(STRLEN(VALTOPNT(s)));
  // The longest string's coded form still fits; its stored form cannot.
  int k = strpushnew(m, len < MAX_LENGTH ? static_cast<int64_t>(len) + 1 : len);
  if (k) return k;
  Dict d;
  if (Mopendict(&d, DICT_CAPACITY)) {
    m->drop(1);
    return outofmemory(m);
  }
  d.out = STRBYTES(VALTOPNT(m->get(0)));
  d.outlen = 0;
  d.in = STRBYTES(VALTOPNT(m->get(1)));
  d.inlen = len;
  d.inpos = 0;
  Mcharout(&d, 'Z');
  Minidict(&d);
  for (int c; (c = Mcharin(&d)) >= 0;) Maddchar(&d, c);
  Mlastchar(&d);
  Mclosedict(&d);
  int64_t coded = d.outlen;
  m->term->printf(4, "crunching result :%lld/%d\n", static_cast<long long>(coded), len);
  if (len < coded) {
    if (len == MAX_LENGTH) return MTLERR_LENGTH;
    char* r = STRSTART(VALTOPNT(m->get(0)));
    r[0] = 'z';
    memcpy(r + 1, STRSTART(VALTOPNT(m->get(1))), static_cast<size_t>(len));
    return strreturn(m, 1);
  }
  m->cutstring(VALTOPNT(m->get(0)), static_cast<int>(coded));
  return strreturn(m, 1);
}

int stdlib_zip(void* context) { return zip(NATMEM(context)); }

int stdlib_unzip(void* context) {
  Memory* m = NATMEM(context);
  uint32_t s = m->get(0);
  if (s == NIL) return 0;
  const uint8_t* in = STRBYTES(VALTOPNT(s));
  int inlen = static_cast<int>(STRLEN(VALTOPNT(s)));
  int k;
  if (in[0] == 'z') {
    // The bytes after the 'z' with the zero byte that ends them: no longer
    // than the input.
    if ((k = m->pushnosrc(inlen))) return k;
    memcpy(STRSTART(VALTOPNT(m->get(0))), STRSTART(VALTOPNT(m->get(1))) + 1, static_cast<size_t>(inlen));
    return strreturn(m, 1);
  }
  if (in[0] != 'Z') {
    m->term->printf(4, "decrunching result : not a zipped source\n");
    return natresult(m, 1, NIL);
  }
  Dict d;
  d.in = in;
  d.inlen = inlen;
  if (Mopendict(&d, DICT_CAPACITY)) return outofmemory(m);
  int failed = decode(&d, nullptr, 0);
  if (!failed) {
    if ((k = m->pushnosrc(static_cast<int>(d.dstlen)))) {
      Mclosedict(&d);
      return k;
    }
    // Blocks never move, but the input is read again from its value.
    d.in = STRBYTES(VALTOPNT(m->get(1)));
    failed = decode(&d, STRBYTES(VALTOPNT(m->get(0))), STRLEN(VALTOPNT(m->get(0))));
    if (failed) m->drop(1);
  }
  Mclosedict(&d);
  if (failed == DECODE_TOOLONG) {
    m->term->printf(2, "decrunching result : longer than %d bytes\n", MAX_LENGTH);
    return natresult(m, 1, NIL);
  }
  if (failed) {
    m->term->printf(4, "decrunching result : bad format\n");
    return natresult(m, 1, NIL);
  }
  return strreturn(m, 1);
}
