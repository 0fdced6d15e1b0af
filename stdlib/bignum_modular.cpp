// Euclidean division, greatest common divisor and modular arithmetic.
#include <cstdlib>
#include <cstring>

#include "bignum.h"
#include "bignum_mag.h"

static uint32_t* scratchalloc(uint64_t limbs) {
  // the allocator of limb arrays, so tests can make it fail too
  Bignum* b = limbs + 1 <= BIGNUM_MAXLIMBS ? bignumCreate(static_cast<uint32_t>(limbs + 1)) : nullptr;
  return b ? BIGDIGITS(b) : nullptr;
}

static void scratchfree(uint32_t* p) {
  if (p) bignumRelease(reinterpret_cast<Bignum*>(p) - 1);
}

// Magnitudes of a and b: q := |a| / |b|, r := |a| mod |b| (b not zero).
static int magdivide(const Bignum* a, const Bignum* b, Bignum** q, Bignum** r) {
  *q = *r = nullptr;
  uint32_t na = a->n, nb = b->n;
  if (magcmp(BIGDIGITS(a), na, BIGDIGITS(b), nb) < 0) {
    *q = bignumCreate(1);
    *r = bignumAbs(a);
  } else {
    *q = bignumCreate(na - nb + 1);
    *r = bignumCreate(nb);
    uint32_t* scratch = scratchalloc(static_cast<uint64_t>(na) + nb + 1);
    if (*q && *r && scratch) magdivmod(BIGDIGITS(a), na, BIGDIGITS(b), nb, BIGDIGITS(*q), BIGDIGITS(*r), scratch);
    scratchfree(scratch);
    if (!scratch) {
      bignumRelease(*q);
      *q = nullptr;
    }
  }
  if (!*q || !*r) {
    bignumRelease(*q);
    bignumRelease(*r);
    *q = *r = nullptr;
    return -1;
  }
  bignumOptimize(*q);
  bignumOptimize(*r);
  return 0;
}

// |x| + 1.
static Bignum* incmag(Bignum* x) {
  Bignum* r = bignumCreate(x->n + 1);
  if (!r) {
    bignumRelease(x);
    return nullptr;
  }
  r->sign = x->sign;
  uint32_t* z = BIGDIGITS(r);
  memcpy(z, BIGDIGITS(x), static_cast<size_t>(x->n) * 4);
  for (uint32_t i = 0; i <= x->n && ++z[i] == 0; i++) {
  }
  bignumRelease(x);
  bignumOptimize(r);
  return r;
}

int bignumDivMod(const Bignum* a, const Bignum* b, Bignum** qout, Bignum** rout) {
  Bignum *q, *r;
  if (bignumIsNull(b)) {
    q = bignumCreate(1);
    r = bignumCreate(1);
  } else if (!magdivide(a, b, &q, &r)) {
    if (a->sign && !bignumIsNull(r)) {
      // one step away from zero; the remainder becomes |b| - r
      q = incmag(q);
      Bignum* babs = bignumAbs(b);
      Bignum* r2 = babs ? bignumSub(babs, r) : nullptr;
      bignumRelease(babs);
      bignumRelease(r);
      r = r2;
    }
  } else {
    q = r = nullptr;
  }
  if (!q || !r) {
    bignumRelease(q);
    bignumRelease(r);
    return -1;
  }
  q->sign = a->sign ^ b->sign;
  bignumOptimize(q);
  if (qout) *qout = q;
  else bignumRelease(q);
  if (rout) *rout = r;
  else bignumRelease(r);
  return 0;
}

Bignum* bignumDiv(const Bignum* a, const Bignum* b) {
  Bignum* q;
  return bignumDivMod(a, b, &q, nullptr) ? nullptr : q;
}

Bignum* bignumMod(const Bignum* a, const Bignum* b) {
  Bignum* r;
  return bignumDivMod(a, b, nullptr, &r) ? nullptr : r;
}

Bignum* bignumPgcd(const Bignum* a, const Bignum* b) {
  Bignum* r = bignumCopy(a);
  Bignum* s = bignumCopy(b);
  while (r && s && !bignumIsNull(r)) {
    Bignum* t = bignumMod(s, r);
    bignumRelease(s);
    s = r;
    r = t;
  }
  if (!r || !s) {
    bignumRelease(r);
    bignumRelease(s);
    return nullptr;
  }
  bignumRelease(r);
  return s;
}

static bool positive(const Bignum* m) { return !m->sign && !bignumIsNull(m); }

// x := x * y mod m on k-limb residues; work holds 2k products limbs and the
// division's scratch (3k + 1 limbs).
static void mulmod(uint32_t* x, const uint32_t* y, const uint32_t* m, uint32_t k, uint32_t* work) {
  uint32_t* prod = work;
  magmul(x, k, y, k, prod);
  magdivmod(prod, 2 * k, m, k, nullptr, x, prod + 2 * k);
}

Bignum* bignumMulN(const Bignum* a, const Bignum* b, const Bignum* m) {
  if (!positive(m)) return bignumCreate(1);
  Bignum* x = bignumMod(a, m);
  Bignum* y = bignumMod(b, m);
  Bignum* p = x && y ? bignumMul(x, y) : nullptr;
  Bignum* r = p ? bignumMod(p, m) : nullptr;
  bignumRelease(x);
  bignumRelease(y);
  bignumRelease(p);
  return r;
}

// Left-to-right with a window of 4 bits: 16 powers of the base.
constexpr int WINDOW = 4;

Bignum* bignumExpN(const Bignum* b, const Bignum* e, const Bignum* m) {
  if (bignumIsNull(e)) return bignumFromInt(1);
  if (!positive(m)) return bignumCreate(1);
  uint32_t k = m->n;
  const uint32_t* md = BIGDIGITS(m);
  Bignum* base = bignumMod(b, m);
  Bignum* result = bignumCreate(k);
  uint32_t* work = scratchalloc(static_cast<uint64_t>(k) * (5 + (1u << WINDOW)) + 1);
  if (!base || !result || !work) {
    bignumRelease(base);
    bignumRelease(result);
    scratchfree(work);
    return nullptr;
  }
  uint32_t* powers = work + 5 * static_cast<uint64_t>(k) + 1;  // powers[i] = base^i mod m
  memset(powers, 0, static_cast<size_t>(k) * 8);
  powers[0] = bignumIsOne(m) ? 0 : 1;
  memcpy(powers + k, BIGDIGITS(base), static_cast<size_t>(base->n) * 4);
  for (int i = 2; i < (1 << WINDOW); i++) {
    uint32_t* pi = powers + static_cast<uint64_t>(i) * k;
    memcpy(pi, pi - k, static_cast<size_t>(k) * 4);
    mulmod(pi, powers + k, md, k, work);
  }
  uint32_t* x = BIGDIGITS(result);
  memcpy(x, powers, static_cast<size_t>(k) * 4);
  const uint32_t* ed = BIGDIGITS(e);
  uint32_t nbits = bignumNbits(e);
  uint32_t top = (nbits + WINDOW - 1) / WINDOW * WINDOW;
  for (uint32_t pos = top; pos > 0;) {
    pos -= WINDOW;
    for (int s = 0; s < WINDOW; s++) mulmod(x, x, md, k, work);
    uint32_t bits = (ed[pos / 32] >> (pos % 32)) & ((1u << WINDOW) - 1);
    if (bits) mulmod(x, powers + static_cast<uint64_t>(bits) * k, md, k, work);
  }
  scratchfree(work);
  bignumRelease(base);
  bignumOptimize(result);
  return result;
}

Bignum* bignumInv(const Bignum* a, const Bignum* m) {
  if (!positive(m)) return bignumCreate(1);
  Bignum* s = bignumCopy(a);
  Bignum* r = bignumCopy(m);
  Bignum* x = bignumFromInt(1);
  Bignum* y = bignumFromInt(0);
  bool ok = s && r && x && y;
  while (ok && !bignumIsNull(r)) {
    Bignum *q, *rem;
    if (bignumDivMod(s, r, &q, &rem)) {
      ok = false;
      break;
    }
    Bignum* qy = bignumMulN(q, y, m);
    Bignum* t = qy ? bignumSub(x, qy) : nullptr;
    bignumRelease(q);
    bignumRelease(qy);
    bignumRelease(s);
    s = r;
    r = rem;
    bignumRelease(x);
    x = y;
    y = t;
    ok = t != nullptr;
  }
  Bignum* result = ok ? bignumMod(x, m) : nullptr;
  bignumRelease(s);
  bignumRelease(r);
  bignumRelease(x);
  bignumRelease(y);
  return result;
}
