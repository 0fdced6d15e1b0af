// The slice rules and results of the stream-codec natives.
#include "stream_slice.h"

#include "heapout.h"
#include "prodbuffer.h"
#include "streamout.h"
#include "stdlib_native.h"

void* streamobject(uint32_t w) {
  if (!ISVALPNT(w) || HEADERTYPE(VALTOPNT(w)) != TYPE_EXT) return nullptr;
  return EXTOBJ(VALTOPNT(w));
}

void streamclear(uint32_t w) {
  if (!ISVALPNT(w) || HEADERTYPE(VALTOPNT(w)) != TYPE_EXT) return;
  EXTSETOBJ(VALTOPNT(w), nullptr);
  EXTSETFORGETPNT(VALTOPNT(w), nullptr);
}

int streampushobject(Memory* m, void* obj, FORGET forget, int64_t held) {
  // Room on the stack first, so that once the block owns obj nothing fails.
  int k = m->push(NIL);
  if (k) return k;
  m->drop(1);
  // Declared before the block is made, so that the collection the
  // allocation may run already counts it.
  m->external(held);
  uint32_t a = m->mallocExternal(obj, forget);
  if (!a) {
    m->external(-held);
    return MTLERR_OM;
  }
  return m->push(PNTTOVAL(a));
}

int streamslice(uint32_t data, uint32_t start, uint32_t length, const char** bytes, int* n) {
  if (!ISVALPNT(data)) return -1;
  int64_t size = STRLEN(VALTOPNT(data));
  int64_t s = start == NIL ? 0 : VALTOINT(start);
  int64_t l = length == NIL ? size : VALTOINT(length);
  if (s < 0 || l < 0) return -1;
  if (s + l > size) l = size - s;
  if (l < 0) return -1;
  *bytes = STRSTART(VALTOPNT(data)) + s;
  *n = static_cast<int>(l);
  return 0;
}

int streamresult(Memory* m, int nargs, Streamout* out) {
  Prodbuffer* p = &out->pending;
  // Output that could not be kept whole cannot become a string either: past
  // the longest string the native fails as too long (nil and a warning),
  // else the run stops out of memory (with the stack at its height, so that
  // the error is the one reported).
  if (p->failed()) {
    int k = p->pastlimit() ? MTLERR_LENGTH : MTLERR_OM;
    p->reinit();
    p->trim(PRODBUFFER_KEEP);
    natresult(m, nargs, NIL);
    return k;
  }
  if (p->getsize() <= 0) return natresult(m, nargs, NIL);
  int k = m->pushbinary(p->getstart(), p->getsize());
  if (k) return k;
  p->reinit();
  p->trim(PRODBUFFER_KEEP);
  return natresult(m, nargs + 1, m->get(0));
}

int streamrun(Memory* m, int nargs, void* obj, Streamout* out, STREAMFEED feed, const char* bytes, int n) {
  Prodbuffer* p = &out->pending;
  if (p->failed()) return streamresult(m, nargs, out);
  Heapout h(m, out->getlimit());
  int k = h.begin(out->room(n));
  if (k) {
    natresult(m, nargs, NIL);
    return k;
  }
  int waiting = p->getsize();
  h.add(p->getstart(), waiting);
  p->reinit();
  p->trim(PRODBUFFER_KEEP);
  out->attach(&h);
  feed(obj, bytes, n);
  out->attach(nullptr);
  out->learn(n, h.size() - waiting);
  k = h.finish();
  if (k || h.size() == 0) {
    m->drop(1);
    natresult(m, nargs, NIL);
    return k;
  }
  return natresult(m, nargs + 1, m->get(0));
}

int streamprocess(Memory* m, STREAMFEED feed, STREAMOUT out) {
  void* obj = streamobject(m->get(3));
  const char* bytes;
  int n;
  if (!obj || streamslice(m->get(2), m->get(1), m->get(0), &bytes, &n)) return natresult(m, 4, NIL);
  return streamrun(m, 4, obj, out(obj), feed, bytes, n);
}
