// The resonator and its two natives.
#include "resonator.h"

#include <cmath>
#include <cstdlib>

#include "memory.h"
#include "stdlib_buf.h"
#include "terminal.h"

Resonator::Resonator(Memory* m, int32_t ringsize, float a, float g, float* ring)
    : m(m), ringsize(ringsize), f(1.0f / a), c(0), g(g), ring(ring) {
  c = static_cast<float>(std::sqrt(static_cast<double>(f)) * 0.001);
  if (m) m->external(held());
}

Resonator::~Resonator() {
  if (m) m->external(-held());
  free(ring);
}

void Resonator::processwindow(const uint8_t* p, int64_t stride, int64_t count) {
  if (stride <= 0) return;
  for (int64_t i = 0; i < count; i += stride) {
    float x = static_cast<float>(LOAD16(p + 2 * i));
    if (++ringpos >= ringsize) ringpos = 0;
    float y = ((2.0f * f - 1.0f) * y1 + x + (c - f) * y2) / (f + c);
    y2 = y1;
    y1 = y;
    envelope = g * envelope + (1.0f - g) * std::fabs(y);
    ring[ringpos] = envelope;
  }
}

void resonatorForget(Memory* m, void* obj) {
  m->term->printf(4, "Forget Resonator %d\n", static_cast<int>(reinterpret_cast<intptr_t>(obj)));
  delete static_cast<Resonator*>(obj);
}

// resonatorNew (ring size, a, g); a ring size below 1 or past
// RESONATOR_MAXRING gives nil. calloc takes zero pages from the system
// untouched, so a long ring costs no time until it is used.
int stdlib_resonatorNew(void* context) {
  Memory* m = NATMEM(context);
  int32_t size = BUFINT(m, 3, 0);
  if (size < 1 || size > RESONATOR_MAXRING) return natresult(m, 3, NIL);
  float* ring = static_cast<float*>(calloc(static_cast<size_t>(size), sizeof(float)));
  if (!ring) {
    // Dropped resonators and other native objects may hold the memory.
    m->reclaim();
    ring = static_cast<float*>(calloc(static_cast<size_t>(size), sizeof(float)));
  }
  if (!ring) return MTLERR_OM;
  Resonator* r = new Resonator(m, size, NATFLOAT(BUFARG(m, 3, 1)), NATFLOAT(BUFARG(m, 3, 2)), ring);
  int k = m->pushExternal(r, resonatorForget);
  if (k) {
    delete r;
    return k;
  }
  return natresult(m, 4, m->get(0));
}

// resonatorProcess (resonator, samples, position, byte count, stride): the
// position counts 16-bit samples, a nil count means the whole string; the
// last envelope value, or nil.
int stdlib_resonatorProcess(void* context) {
  Memory* m = NATMEM(context);
  uint32_t rw = BUFARG(m, 5, 0);
  BufBytes b = BUFBYTES(BUFARG(m, 5, 1));
  Resonator* r = rw == NIL ? nullptr : static_cast<Resonator*>(EXTOBJ(VALTOPNT(rw)));
  if (!b.p || !r) return natresult(m, 5, NIL);
  int64_t pos = BUFINT(m, 5, 2);
  int64_t count = BUFARG(m, 5, 3) == NIL ? b.len : BUFINT(m, 5, 3);
  if (pos < 0 || count < 0) return natresult(m, 5, NIL);
  int64_t left = b.len - 2 * pos;
  if (left < 0) return natresult(m, 5, NIL);
  if (count > left) count = left;
  r->processwindow(b.p + 2 * pos, BUFINT(m, 5, 4), count / 2);
  return natresult(m, 5, FLOATTOVAL(r->getAmp()));
}
