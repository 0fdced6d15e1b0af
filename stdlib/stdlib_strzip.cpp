// The string compressor behind zip and unzip: a dictionary coder with 9- to
// 12-bit codes packed most significant bit first.
//
// Programs keep compressed strings in their files and messages, so the
// format is fixed: byte 0 is 'Z' (codes follow) or 'z' (the bytes follow
// unchanged). Codes 0-255 are bytes, 256 resets the dictionary, 257 ends
// the stream, 258-4095 are entries in the order they were made. What is
// coded is the string followed by its zero byte, so unzip always gives the
// bytes plus one zero byte, in both forms.
#include <cstdlib>
#include <cstring>

#include "interpreter.h"
#include "prodbuffer.h"
#include "stdlib_str.h"
#include "terminal.h"
#include "util.h"

namespace {

constexpr int DICT_CAPACITY = 4096;
constexpr int CODE_RESET = 256;
constexpr int CODE_END = 257;

// Entry: byte, parent (-1 for roots), first child, next sibling (-1: none).
enum { E_BYTE, E_PARENT, E_CHILD, E_SIBLING, E_INTS };

struct Dict {
  Prodbuffer* out;
  const uint8_t* in;
  int inlen;     // without the zero byte, which is still read as the last byte
  int inpos;
  int count;     // next free code
  int capacity;
  int* entries;  // E_INTS ints per entry
  int current;   // -1 for none
  uint8_t* work; // an entry's bytes, written from the end
  uint32_t dacc;  // decoder bits
  int dbits;
  uint32_t eacc;  // encoder bits
  int ebits;
};

int* entry(Dict* d, int code) { return d->entries + E_INTS * code; }

int Mopendict(Dict* d, int capacity) {
  d->capacity = capacity;
  d->entries = static_cast<int*>(malloc(sizeof(int) * E_INTS * static_cast<size_t>(capacity)));
  d->work = static_cast<uint8_t*>(malloc(static_cast<size_t>(capacity)));
  d->dacc = d->eacc = 0;
  d->dbits = d->ebits = 0;
  if (d->entries && d->work) return 0;
  free(d->entries);
  free(d->work);
  d->entries = nullptr;
  d->work = nullptr;
  return MTLERR_OM;
}

void Mclosedict(Dict* d) {
  free(d->entries);
  free(d->work);
  d->entries = nullptr;
  d->work = nullptr;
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

int Mbigfather(Dict* d, int code) {
  while (entry(d, code)[E_PARENT] >= 0) code = entry(d, code)[E_PARENT];
  return code;
}

int Mcharin(Dict* d) { return d->inpos <= d->inlen ? d->in[d->inpos++] : -1; }

void Mcharout(Dict* d, int c) { d->out->addchar(static_cast<char>(c)); }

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

// Writes the bytes of an entry; -1 when the output would pass the longest
// string or its buffer cannot grow. One 12-bit code can stand for thousands
// of bytes, so a few KB of hostile input can ask for gigabytes: it ends here
// as a damaged string, not as a failed run.
int Mbufout(Dict* d, int code) {
  int n = 0;
  for (int c = code; c >= 0; c = entry(d, c)[E_PARENT]) d->work[d->capacity - 1 - n++] = static_cast<uint8_t>(entry(d, c)[E_BYTE]);
  if (d->out->getsize() > STR_MAXLEN - n || d->out->ensure(n)) return -1;
  d->out->addstr(reinterpret_cast<const char*>(d->work + d->capacity - n), n);
  return 0;
}

// One decoder step over a code other than the reset and end codes.
int Mxcode(Dict* d, int code) {
  if (d->current < 0) {
    if (code >= d->count || Mbufout(d, code)) return -1;
  } else if (code < d->count) {
    if (Mbufout(d, code)) return -1;
    Madddict(d, entry(d, Mbigfather(d, code))[E_BYTE], d->current);
  } else if (code == d->count) {
    code = Madddict(d, entry(d, Mbigfather(d, d->current))[E_BYTE], d->current);
    if (code < 0 || Mbufout(d, code)) return -1;
  } else {
    return -1;
  }
  d->current = code;
  return 0;
}

int decode(Dict* d) {
  Minidict(d);
  for (;;) {
    int code = Mgetcode(d);
    if (code < 0) return -1;
    if (code == CODE_END) return 0;
    if (code == CODE_RESET) {
      Minidict(d);
    } else if (Mxcode(d, code)) {
      return -1;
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

int stdlib_zip(void* context) {
  Memory* m = NATMEM(context);
  uint32_t s = m->get(0);
  if (s == NIL) return 0;
  int len = static_cast<int>(STRLEN(VALTOPNT(s)));
  Dict d;
  d.out = m->util->interpreter->output;
  d.out->reinit();
  // At most 12 bits for every input byte, its zero byte, the reset codes and
  // the end: the whole output fits in what is reserved here, unless that
  // passes the buffer's limit; a coded form that long is longer than the
  // stored one, which is then the result.
  int64_t most = (static_cast<int64_t>(len) + 1) * 2 + 16;
  if (most > d.out->getlimit()) most = d.out->getlimit();
  if (d.out->ensure(static_cast<int>(most)) || Mopendict(&d, DICT_CAPACITY)) return outofmemory(m);
  d.in = STRBYTES(VALTOPNT(s));
  d.inlen = len;
  d.inpos = 0;
  Mcharout(&d, 'Z');
  Minidict(&d);
  for (int c; (c = Mcharin(&d)) >= 0;) Maddchar(&d, c);
  Mlastchar(&d);
  Mclosedict(&d);
  int coded = d.out->getsize();
  m->term->printf(4, "crunching result :%d/%d\n", coded, len);
  int k;
  if (len < coded || d.out->failed()) {
    if ((k = strpushnew(m, static_cast<int64_t>(len) + 1))) return k;
    char* r = STRSTART(VALTOPNT(m->get(0)));
    r[0] = 'z';
    memcpy(r + 1, STRSTART(VALTOPNT(m->get(1))), static_cast<size_t>(len));
  } else if ((k = m->pushbinary(d.out->getstart(), coded))) {
    return k;
  }
  return strreturn(m, 1);
}

int stdlib_unzip(void* context) {
  Memory* m = NATMEM(context);
  uint32_t s = m->get(0);
  if (s == NIL) return 0;
  Dict d;
  d.out = m->util->interpreter->output;
  d.out->reinit();
  d.in = STRBYTES(VALTOPNT(s));
  d.inlen = static_cast<int>(STRLEN(VALTOPNT(s)));
  d.inpos = 0;
  int kind = Mcharin(&d);
  int failed = 0;
  if (kind == 'z') {
    int n = d.inlen + 1 - d.inpos;
    if (d.out->ensure(n)) return outofmemory(m);
    d.out->addstr(reinterpret_cast<const char*>(d.in + d.inpos), n);
  } else if (kind == 'Z') {
    if (Mopendict(&d, DICT_CAPACITY)) return outofmemory(m);
    failed = decode(&d);
    Mclosedict(&d);
  } else {
    m->term->printf(4, "decrunching result : not a zipped source\n");
    return natresult(m, 1, NIL);
  }
  if (failed) {
    m->term->printf(4, "decrunching result : bad format\n");
    return natresult(m, 1, NIL);
  }
  int k = m->pushbinary(d.out->getstart(), d.out->getsize());
  return k ? k : strreturn(m, 1);
}
