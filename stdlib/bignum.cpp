// Big integers: allocation, normal form, conversions, and the signed
// operations built on the magnitude kernels.
#include "bignum.h"

#include <cstdlib>
#include <cstring>

#include "bignum_mag.h"

// Fault injection for allocations made through limballoc: -1 never fails; a positive count lets
// that many calls succeed, after which it sits at 0 and every later call returns null. Calls of
// realloc in bignumFit are not counted.
int64_t bignum_failafter = -1;

static void* limballoc(uint64_t bytes) {
  if (bignum_failafter == 0) return nullptr;
  if (bignum_failafter > 0) bignum_failafter--;
  return malloc(bytes);
}

// The header is followed by n limbs of 4 bytes, all zeroed, so a fresh number is +0; n outside
// 1..BIGNUM_MAXLIMBS gives null. For n = 3 that is sizeof(Bignum) + 12 bytes.
Bignum* bignumCreate(uint32_t n) {
  if (n < 1 || n > BIGNUM_MAXLIMBS) return nullptr;
  uint64_t bytes = sizeof(Bignum) + static_cast<uint64_t>(n) * 4;
  Bignum* b = static_cast<Bignum*>(limballoc(bytes));
  if (!b) return nullptr;
  memset(b, 0, bytes);
  b->n = n;
  return b;
}

void bignumRelease(Bignum* b) { free(b); }

Bignum* bignumCopy(const Bignum* b) {
  Bignum* c = bignumCreate(b->n);
  if (!c) return nullptr;
  c->sign = b->sign;
  memcpy(BIGDIGITS(c), BIGDIGITS(b), static_cast<size_t>(b->n) * 4);
  return c;
}

// Trims high zero limbs and clears the sign of zero, so no negative zero survives; bignumCmp and
// bignumIsNull rely on this normal form.
void bignumOptimize(Bignum* b) {
  b->n = maglen(BIGDIGITS(b), b->n);
  if (b->n == 1 && BIGDIGITS(b)[0] == 0) b->sign = 0;
}

// Shrinks the block to its n limbs; when realloc fails the old block is still valid and is
// returned, so the result is always usable.
Bignum* bignumFit(Bignum* b) {
  void* p = realloc(b, sizeof(Bignum) + static_cast<uint64_t>(b->n) * 4);
  return p ? static_cast<Bignum*>(p) : b;
}

int bignumIsNull(const Bignum* a) { return a->n == 1 && BIGDIGITS(a)[0] == 0; }
int bignumIsOne(const Bignum* a) { return a->n == 1 && BIGDIGITS(a)[0] == 1 && !a->sign; }

// ---- conversions ----

Bignum* bignumFromInt(int32_t i) {
  Bignum* b = bignumCreate(1);
  if (!b) return nullptr;
  // Negating in unsigned arithmetic keeps INT32_MIN from overflowing: it becomes the magnitude
  // 0x80000000.
  uint32_t u = static_cast<uint32_t>(i);
  if (i < 0) {
    b->sign = 1;
    u = 0u - u;
  }
  BIGDIGITS(b)[0] = u;
  return b;
}

Bignum* bignumFromDec(const char* s) {
  int neg = *s == '-';
  if (neg) s++;
  size_t len = 0;
  while (s[len] >= '0' && s[len] <= '9') len++;
  // nine decimal digits fit one limb
  uint64_t limbs = len / 9 + 1;
  // Parsing stops at the first non-digit; no digits at all gives 0, and "-" alone gives +0 once
  // bignumOptimize clears the sign.
  if (limbs > BIGNUM_MAXLIMBS) return nullptr;
  Bignum* b = bignumCreate(static_cast<uint32_t>(limbs));
  if (!b) return nullptr;
  uint32_t* d = BIGDIGITS(b);
  uint32_t used = 1;
  // Digits are taken from the left in chunks of up to nine; the limbs so far are multiplied by
  // 10^k for the chunk's k digits, and the chunk is added. For "12345678901": 123456789, then
  // 123456789 * 100 + 1 = 12345678901, which is d[0] = 0xDFDC1C35 with carry 2.
  for (size_t i = 0; i < len;) {
    uint32_t chunk = 0, scale = 1;
    for (int k = 0; k < 9 && i < len; k++, i++) {
      chunk = chunk * 10 + static_cast<uint32_t>(s[i] - '0');
      scale *= 10;
    }
    uint64_t carry = chunk;
    for (uint32_t j = 0; j < used; j++) {
      uint64_t t = static_cast<uint64_t>(d[j]) * scale + carry;
      d[j] = static_cast<uint32_t>(t);
      carry = t >> 32;
    }
    // used never passes limbs, because 10^len fits in len/9 + 1 limbs.
    if (carry) d[used++] = static_cast<uint32_t>(carry);
  }
  b->sign = static_cast<uint32_t>(neg);
  bignumOptimize(b);
  return b;
}

Bignum* bignumFromBin(const unsigned char* bytes, uint32_t length, int issigned) {
  if (length == 0) return bignumCreate(1);
  Bignum* b = bignumCreate((length + 3) / 4);
  if (!b) return nullptr;
  uint32_t* d = BIGDIGITS(b);
  // Bytes are little-endian; byte i goes to limb i/4 at bit 8*(i%4). With issigned and the top bit
  // set, the bytes are complemented and one is added with a rippling carry, so {0xFF} reads as -1.
  // Zero length gives 0.
  int neg = issigned && (bytes[length - 1] & 0x80);
  // A negative number in two's complement: complement and add one.
  unsigned carry = 1;
  for (uint32_t i = 0; i < length; i++) {
    unsigned v = bytes[i];
    if (neg) {
      v = (~v & 255) + carry;
      carry = v >> 8;
      v &= 255;
    }
    d[i / 4] |= static_cast<uint32_t>(v) << (8 * (i % 4));
  }
  b->sign = static_cast<uint32_t>(neg);
  bignumOptimize(b);
  return b;
}

// Only the low limb counts, negated modulo 2^32 for a negative number; higher limbs are dropped.
uint32_t bignumToInt(const Bignum* b) {
  uint32_t v = BIGDIGITS(b)[0];
  return b->sign ? 0u - v : v;
}

uint32_t bignumNbits(const Bignum* b) {
  uint32_t n = maglen(BIGDIGITS(b), b->n);
  uint32_t top = BIGDIGITS(b)[n - 1], bits = 0;
  while (top) {
    bits++;
    top >>= 1;
  }
  return 32 * (n - 1) + bits;
}

char* bignumStringDec(const Bignum* b) {
  uint32_t n = b->n;
  // ten decimal digits per limb at most, a sign and the end
  uint64_t size = (static_cast<uint64_t>(n) * 10 + 5) & ~3ull;  // the limbs that follow stay aligned
  // The text part is rounded down to a multiple of 4 so that the limb copy after it is aligned; n
  // = 1 gives 12 text bytes.
  char* text = static_cast<char*>(limballoc(size + static_cast<uint64_t>(n) * 4));
  if (!text) return nullptr;
  uint32_t* work = reinterpret_cast<uint32_t*>(text + size);  // a copy divided by 10^9 at each step
  memcpy(work, BIGDIGITS(b), static_cast<size_t>(n) * 4);
  char* end = text + size - 1;
  char* p = end;
  *p = 0;
  // Digits are written right to left. Each pass divides the copy by 10^9 and writes the remainder
  // as nine digits, zero-padded except in the final pass. For 1000000000 the first pass writes
  // "000000000" and the second writes "1".
  while (n > 1 || work[0]) {
    uint64_t rem = 0;
    for (uint32_t i = n; i-- > 0;) {
      uint64_t cur = (rem << 32) | work[i];
      work[i] = static_cast<uint32_t>(cur / 1000000000u);
      rem = cur % 1000000000u;
    }
    n = maglen(work, n);
    bool last = n == 1 && !work[0];
    for (int k = 0; k < 9 && (!last || rem); k++) {
      *--p = static_cast<char>('0' + rem % 10);
      rem /= 10;
    }
  }
  // Zero never enters the loop, so a lone '0' is written.
  if (p == end) *--p = '0';
  if (b->sign) *--p = '-';
  // The caller frees the text with bignumStringRelease.
  memmove(text, p, static_cast<size_t>(end - p) + 1);
  return text;
}

void bignumStringRelease(char* s) { free(s); }

// Writes length little-endian bytes, zero past the limbs and cut above them; a negative number is
// turned into two's complement over those bytes.
void bignumStringBin(const Bignum* b, unsigned char* out, uint32_t length) {
  const uint32_t* d = BIGDIGITS(b);
  for (uint32_t i = 0; i < length; i++)
    out[i] = i / 4 < b->n ? static_cast<unsigned char>(d[i / 4] >> (8 * (i % 4))) : 0;
  if (b->sign) {
    unsigned carry = 1;
    for (uint32_t i = 0; i < length; i++) {
      unsigned v = (~static_cast<unsigned>(out[i]) & 255) + carry;
      carry = v >> 8;
      out[i] = static_cast<unsigned char>(v);
    }
  }
}

// ---- addition and subtraction ----

// a's sign with bsign as b's (b's own sign, inverted for a subtraction).
static Bignum* addsub(const Bignum* a, const Bignum* b, uint32_t bsign) {
  const Bignum* big = a;
  const Bignum* small = b;
  uint32_t sign = a->sign;
  // Equal signs add the magnitudes; otherwise the smaller is subtracted from the larger, and the
  // result takes the larger one's sign. For 5 + (-7): big = 7, sign 1, and the result is -2.
  bool add = a->sign == bsign;
  // the longer (for a subtraction, the larger) magnitude first
  if (add ? b->n > a->n : magcmp(BIGDIGITS(a), a->n, BIGDIGITS(b), b->n) < 0) {
    big = b;
    small = a;
    sign = bsign;
  }
  // The extra limb holds an addition's carry; the guard stops the limb count from wrapping.
  if (big->n == UINT32_MAX) return nullptr;
  Bignum* r = bignumCreate(big->n + 1);
  if (!r) return nullptr;
  const uint32_t* x = BIGDIGITS(big);
  const uint32_t* y = BIGDIGITS(small);
  uint32_t* z = BIGDIGITS(r);
  uint64_t carry = 0;
  for (uint32_t i = 0; i < big->n; i++) {
    uint64_t yi = i < small->n ? y[i] : 0;
    if (add) {
      uint64_t t = x[i] + yi + carry;
      z[i] = static_cast<uint32_t>(t);
      carry = t >> 32;
    } else {
      uint64_t t = x[i] - yi - carry;
      z[i] = static_cast<uint32_t>(t);
      // A borrow wraps t within 64 bits and shows up as bit 32.
      carry = (t >> 32) & 1;
    }
  }
  if (add) z[big->n] = static_cast<uint32_t>(carry);
  r->sign = sign;
  bignumOptimize(r);
  return r;
}

Bignum* bignumAdd(const Bignum* a, const Bignum* b) { return addsub(a, b, b->sign); }
Bignum* bignumSub(const Bignum* a, const Bignum* b) { return addsub(a, b, b->sign ^ 1); }

Bignum* bignumMul(const Bignum* a, const Bignum* b) {
  // a->n + b->n limbs hold any product.
  uint64_t n = static_cast<uint64_t>(a->n) + b->n;
  if (n > BIGNUM_MAXLIMBS) return nullptr;
  Bignum* r = bignumCreate(static_cast<uint32_t>(n));
  if (!r) return nullptr;
  if (a->n < KARATSUBA_LIMBS || b->n < KARATSUBA_LIMBS) {
    magmul(BIGDIGITS(a), a->n, BIGDIGITS(b), b->n, BIGDIGITS(r));
  } else {
    uint64_t limbs = magmulscratch(a->n, b->n);
    Bignum* scratch = limbs < BIGNUM_MAXLIMBS ? bignumCreate(static_cast<uint32_t>(limbs)) : nullptr;
    // Without scratch space the result block is freed as well, and the call gives null.
    if (!scratch) {
      bignumRelease(r);
      return nullptr;
    }
    magmulfast(BIGDIGITS(a), a->n, BIGDIGITS(b), b->n, BIGDIGITS(r), BIGDIGITS(scratch));
    bignumRelease(scratch);
  }
  r->sign = a->sign ^ b->sign;
  bignumOptimize(r);
  return r;
}

// Doubles the magnitude; the extra limb takes the bit shifted out of the top.
Bignum* bignumShl(const Bignum* a) {
  Bignum* r = bignumCreate(a->n + 1);
  if (!r) return nullptr;
  const uint32_t* x = BIGDIGITS(a);
  uint32_t* z = BIGDIGITS(r);
  uint32_t carry = 0;
  for (uint32_t i = 0; i < a->n; i++) {
    z[i] = (x[i] << 1) | carry;
    carry = x[i] >> 31;
  }
  z[a->n] = carry;
  r->sign = a->sign;
  bignumOptimize(r);
  return r;
}

// Halves the magnitude and keeps the sign, so -3 becomes -1, and -1 becomes 0 with its sign
// cleared.
Bignum* bignumShr(const Bignum* a) {
  Bignum* r = bignumCopy(a);
  if (!r) return nullptr;
  uint32_t* z = BIGDIGITS(r);
  for (uint32_t i = 0; i < r->n; i++) z[i] = (z[i] >> 1) | (i + 1 < r->n ? z[i + 1] << 31 : 0);
  bignumOptimize(r);
  return r;
}

Bignum* bignumAbs(const Bignum* a) {
  Bignum* r = bignumCopy(a);
  if (r) r->sign = 0;
  return r;
}

Bignum* bignumNeg(const Bignum* a) {
  Bignum* r = bignumCopy(a);
  // Zero keeps sign 0.
  if (r && !bignumIsNull(r)) r->sign ^= 1;
  return r;
}

int bignumCmp(const Bignum* a, const Bignum* b) {
  // Differing signs decide at once; this holds only because zero is never negative.
  if (a->sign != b->sign) return a->sign ? -1 : 1;
  int c = magcmp(BIGDIGITS(a), a->n, BIGDIGITS(b), b->n);
  return a->sign ? -c : c;
}
