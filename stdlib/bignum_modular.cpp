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

// x := x * y mod m on k-limb residues; work holds the 2k limbs of the
// product and the division's scratch (3k + 1 limbs).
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

// -m^-1 modulo 2^32 for an odd m0 (Newton: each step doubles the bits).
static uint32_t montinverse(uint32_t m0) {
  uint32_t x = m0;  // right to 3 bits
  for (int i = 0; i < 4; i++) x *= 2 - m0 * x;
  return 0u - x;
}

// out := a * b / 2^(32k) mod m (Montgomery product, interleaved reduction);
// t holds k + 2 limbs; out may be a or b.
static void montmul(const uint32_t* a, const uint32_t* b, const uint32_t* m, uint32_t k, uint32_t minv,
                    uint32_t* __restrict t, uint32_t* out) {
  for (uint32_t j = 0; j < k + 2; j++) t[j] = 0;
  for (uint32_t i = 0; i < k; i++) {
    uint64_t c = 0, bi = b[i];
    for (uint32_t j = 0; j < k; j++) {
      uint64_t x = t[j] + a[j] * bi + c;
      t[j] = static_cast<uint32_t>(x);
      c = x >> 32;
    }
    uint64_t x = t[k] + c;
    t[k] = static_cast<uint32_t>(x);
    t[k + 1] = static_cast<uint32_t>(x >> 32);
    uint64_t q = static_cast<uint32_t>(t[0] * minv);
    c = (t[0] + q * m[0]) >> 32;
    for (uint32_t j = 1; j < k; j++) {
      x = t[j] + q * m[j] + c;
      t[j - 1] = static_cast<uint32_t>(x);
      c = x >> 32;
    }
    x = t[k] + c;
    t[k - 1] = static_cast<uint32_t>(x);
    t[k] = t[k + 1] + static_cast<uint32_t>(x >> 32);
  }
  // t < 2m: one subtraction at most
  if (t[k] || magcmp(t, k, m, k) >= 0) {
    uint64_t borrow = 0;
    for (uint32_t j = 0; j < k; j++) {
      uint64_t d = static_cast<uint64_t>(t[j]) - m[j] - borrow;
      t[j] = static_cast<uint32_t>(d);
      borrow = (d >> 32) & 1;
    }
  }
  for (uint32_t j = 0; j < k; j++) out[j] = t[j];
}

// x * 2^(32k) mod m into out (k limbs); work holds 5k + 1 limbs.
static void tomont(const uint32_t* x, uint32_t nx, const uint32_t* m, uint32_t k, uint32_t* out, uint32_t* work) {
  uint32_t* shifted = work;  // 2k limbs
  for (uint32_t j = 0; j < 2 * k; j++) shifted[j] = j >= k && j - k < nx ? x[j - k] : 0;
  magdivmod(shifted, 2 * k, m, k, nullptr, out, work + 2 * k);
}

// The prime search's bound counts on the largest work area below.
static_assert(uint64_t{BIGNUM_MAXPRIMEBITS} / 32 * (6 + 32) + 3 <= BIGNUM_MAXLIMBS, "prime bound within the limbs");

Bignum* bignumExpN(const Bignum* b, const Bignum* e, const Bignum* m) {
  if (bignumIsNull(e)) return bignumFromInt(1);
  if (!positive(m)) return bignumCreate(1);
  uint32_t k = m->n;
  const uint32_t* md = BIGDIGITS(m);
  uint32_t nbits = bignumNbits(e);
  // Left to right over windows of w bits, with the 2^w powers of the base.
  int w = nbits > 768 ? 5 : nbits > 64 ? 4 : 1;
  uint32_t npowers = 1u << w;
  Bignum* base = bignumMod(b, m);
  Bignum* result = bignumCreate(k);
  uint32_t* work = scratchalloc(static_cast<uint64_t>(k) * (6 + npowers) + 3);
  if (!base || !result || !work) {
    bignumRelease(base);
    bignumRelease(result);
    scratchfree(work);
    return nullptr;
  }
  uint32_t* t = work + 5 * static_cast<uint64_t>(k) + 1;  // k + 2 limbs
  uint32_t* powers = t + k + 2;                             // powers[i] = base^i
  uint32_t* x = BIGDIGITS(result);
  // Odd moduli multiply in Montgomery form, others by product and division.
  bool mont = md[0] & 1;
  uint32_t minv = mont ? montinverse(md[0]) : 0;
  const uint32_t one = 1;
  if (mont) {
    tomont(&one, 1, md, k, powers, work);
    tomont(BIGDIGITS(base), base->n, md, k, powers + k, work);
  } else {
    for (uint32_t j = 0; j < 2 * k; j++) powers[j] = 0;
    powers[0] = bignumIsOne(m) ? 0 : 1;
    memcpy(powers + k, BIGDIGITS(base), static_cast<size_t>(base->n) * 4);
  }
  auto mul = [&](uint32_t* a, const uint32_t* y) {
    if (mont) montmul(a, y, md, k, minv, t, a);
    else mulmod(a, y, md, k, work);
  };
  for (uint32_t i = 2; i < npowers; i++) {
    uint32_t* pi = powers + static_cast<uint64_t>(i) * k;
    memcpy(pi, pi - k, static_cast<size_t>(k) * 4);
    mul(pi, powers + k);
  }
  memcpy(x, powers, static_cast<size_t>(k) * 4);
  const uint32_t* ed = BIGDIGITS(e);
  for (uint32_t pos = (nbits + w - 1) / w * w; pos > 0;) {
    pos -= w;
    for (int s = 0; s < w; s++) mul(x, x);
    // the window's bits, which may straddle two limbs
    uint64_t pair = ed[pos / 32];
    if (pos / 32 + 1 < e->n) pair |= static_cast<uint64_t>(ed[pos / 32 + 1]) << 32;
    uint32_t bits = static_cast<uint32_t>(pair >> (pos % 32)) & (npowers - 1);
    if (bits) mul(x, powers + static_cast<uint64_t>(bits) * k);
  }
  if (mont) {
    // out of Montgomery form: multiply by 1
    for (uint32_t j = 0; j < k; j++) powers[j] = j == 0;
    montmul(x, powers, md, k, minv, t, x);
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
