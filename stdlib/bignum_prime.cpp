// Random numbers and the probable-prime search. The digits come from the
// generator of the core natives rand and srand, 16 bits per draw, so a
// program that seeds it gets the same numbers again.
#include <cstdlib>

#include "bignum.h"
#include "bignum_mag.h"

Bignum* bignumRand(int32_t bits, int top) {
  if (bits <= 0 || bits > BIGNUM_MAXRANDBITS) return bignumCreate(1);
  uint32_t ndigits = (static_cast<uint32_t>(bits) + 15) / 16;  // 16-bit draws
  Bignum* b = bignumCreate((ndigits + 1) / 2);
  if (!b) return nullptr;
  uint32_t* d = BIGDIGITS(b);
  for (uint32_t i = 0; i < ndigits; i++) {
    uint32_t v = static_cast<uint32_t>(rand()) & 0xFFFF;
    if (i == ndigits - 1) {
      int topbits = (bits - 1) % 16 + 1;
      v &= (1u << topbits) - 1;
      if (top) v |= 1u << (topbits - 1);
    }
    d[i / 2] |= v << (16 * (i % 2));
  }
  bignumOptimize(b);
  return b;
}

Bignum* bignumPrimalcandidate(int32_t bits) {
  Bignum* c = bignumRand(bits < 2 ? 2 : bits, 1);
  if (c) BIGDIGITS(c)[0] |= 1;
  return c;
}

// One round with a random base.
int bignumMillerRabin(const Bignum* p) {
  if (!(BIGDIGITS(p)[0] & 1)) return 0;
  // the base is drawn within p's own bits, so below 2p
  int32_t drawbits = static_cast<int32_t>(bignumNbits(p));
  Bignum* a = nullptr;
  while (!a || bignumIsNull(a)) {
    bignumRelease(a);
    Bignum* r = bignumRand(drawbits, 0);
    a = r ? bignumMod(r, p) : nullptr;
    bignumRelease(r);
    if (!a) return -1;
  }
  Bignum* one = bignumFromInt(1);
  Bignum* pm1 = one ? bignumSub(p, one) : nullptr;
  Bignum* d = pm1 ? bignumCopy(pm1) : nullptr;
  Bignum* x = nullptr;
  int k = 0, verdict = -1;
  if (d) {
    while (!(BIGDIGITS(d)[0] & 1)) {
      Bignum* h = bignumShr(d);
      bignumRelease(d);
      d = h;
      if (!d) break;
      k++;
    }
  }
  if (d) x = bignumExpN(a, d, p);
  if (x) {
    if (bignumIsOne(x) || !bignumCmp(x, pm1)) verdict = 1;
    for (int i = 1; i < k && verdict < 0; i++) {
      Bignum* sq = bignumMulN(x, x, p);
      bignumRelease(x);
      x = sq;
      if (!x) break;
      if (!bignumCmp(x, pm1)) verdict = 1;
      else if (bignumIsOne(x)) verdict = 0;
    }
    if (x && verdict < 0) verdict = 0;
  }
  bignumRelease(a);
  bignumRelease(one);
  bignumRelease(pm1);
  bignumRelease(d);
  bignumRelease(x);
  return verdict;
}

// Whether c is 1 modulo 3 (2^32 is 1 modulo 3, so the limbs' sum tells).
static bool onemodthree(const Bignum* c) {
  uint64_t sum = 0;
  for (uint32_t i = 0; i < c->n; i++) sum += BIGDIGITS(c)[i] % 3;
  return sum % 3 == 1;
}

Bignum* bignumPrimal(int32_t bits, int32_t rounds) {
  // past the bits no round could be run, past the rounds none would tell
  if (bits > BIGNUM_MAXPRIMEBITS || rounds > BIGNUM_MAXPRIMEROUNDS) return nullptr;
  for (;;) {
    Bignum* c = bignumPrimalcandidate(bits);
    if (!c) return nullptr;
    if (!onemodthree(c)) {
      int pass = 1;
      for (int32_t i = 0; i < rounds && pass == 1; i++) pass = bignumMillerRabin(c);
      if (pass == 1) return c;
      if (pass < 0) {
        bignumRelease(c);
        return nullptr;
      }
    }
    bignumRelease(c);
  }
}
