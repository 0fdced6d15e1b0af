// Schoolbook multiplication and long division in base 2^32.
#include "bignum_mag.h"

uint32_t maglen(const uint32_t* a, uint32_t n) {
  while (n > 1 && a[n - 1] == 0) n--;
  return n;
}

int magcmp(const uint32_t* a, uint32_t na, const uint32_t* b, uint32_t nb) {
  na = maglen(a, na);
  nb = maglen(b, nb);
  if (na != nb) return na < nb ? -1 : 1;
  for (uint32_t i = na; i-- > 0;)
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  return 0;
}

void magmul(const uint32_t* a, uint32_t na, const uint32_t* b, uint32_t nb, uint32_t* __restrict out) {
  for (uint32_t i = 0; i < na + nb; i++) out[i] = 0;
  for (uint32_t i = 0; i < na; i++) {
    uint64_t ai = a[i];
    if (!ai) continue;
    uint64_t carry = 0;
    uint32_t* __restrict o = out + i;
    for (uint32_t j = 0; j < nb; j++) {
      uint64_t t = ai * b[j] + o[j] + carry;
      o[j] = static_cast<uint32_t>(t);
      carry = t >> 32;
    }
    o[nb] = static_cast<uint32_t>(carry);
  }
}

static int leadingzeros(uint32_t x) {
  int s = 0;
  while (!(x & 0x80000000u)) {
    x <<= 1;
    s++;
  }
  return s;
}

void magdivmod(const uint32_t* u, uint32_t nu, const uint32_t* v, uint32_t nv, uint32_t* q, uint32_t* r,
               uint32_t* scratch) {
  if (nv == 1) {
    uint64_t rem = 0, d = v[0];
    for (uint32_t i = nu; i-- > 0;) {
      uint64_t cur = (rem << 32) | u[i];
      if (q) q[i] = static_cast<uint32_t>(cur / d);
      rem = cur % d;
    }
    if (r) r[0] = static_cast<uint32_t>(rem);
    return;
  }
  // Normalise so that the divisor's top bit is set: the estimated quotient
  // limb is then at most two above the true one.
  int s = leadingzeros(v[nv - 1]);
  uint32_t* un = scratch;       // nu + 1 limbs
  uint32_t* vn = scratch + nu + 1;  // nv limbs
  for (uint32_t i = nv - 1; i > 0; i--)
    vn[i] = static_cast<uint32_t>((static_cast<uint64_t>(v[i]) << s) | (static_cast<uint64_t>(v[i - 1]) >> (32 - s)));
  vn[0] = v[0] << s;
  un[nu] = static_cast<uint32_t>(static_cast<uint64_t>(u[nu - 1]) >> (32 - s));
  for (uint32_t i = nu - 1; i > 0; i--)
    un[i] = static_cast<uint32_t>((static_cast<uint64_t>(u[i]) << s) | (static_cast<uint64_t>(u[i - 1]) >> (32 - s)));
  un[0] = u[0] << s;
  const uint64_t base = 1ull << 32;
  uint64_t vtop = vn[nv - 1], vnext = vn[nv - 2];
  for (uint32_t j = nu - nv + 1; j-- > 0;) {
    uint64_t num = (static_cast<uint64_t>(un[j + nv]) << 32) | un[j + nv - 1];
    uint64_t qhat = num / vtop, rhat = num % vtop;
    while (qhat >= base || qhat * vnext > ((rhat << 32) | un[j + nv - 2])) {
      qhat--;
      rhat += vtop;
      if (rhat >= base) break;
    }
    // un[j .. j+nv] -= qhat * vn
    uint64_t borrow = 0, carry = 0;
    for (uint32_t i = 0; i < nv; i++) {
      uint64_t p = qhat * vn[i] + carry;
      carry = p >> 32;
      uint64_t sub = static_cast<uint64_t>(un[i + j]) - static_cast<uint32_t>(p) - borrow;
      un[i + j] = static_cast<uint32_t>(sub);
      borrow = (sub >> 32) & 1;
    }
    uint64_t sub = static_cast<uint64_t>(un[j + nv]) - carry - borrow;
    un[j + nv] = static_cast<uint32_t>(sub);
    if ((sub >> 32) & 1) {
      // qhat was one too large: add the divisor back
      qhat--;
      uint64_t c = 0;
      for (uint32_t i = 0; i < nv; i++) {
        uint64_t t = static_cast<uint64_t>(un[i + j]) + vn[i] + c;
        un[i + j] = static_cast<uint32_t>(t);
        c = t >> 32;
      }
      un[j + nv] = static_cast<uint32_t>(un[j + nv] + c);
    }
    if (q) q[j] = static_cast<uint32_t>(qhat);
  }
  if (r) {
    for (uint32_t i = 0; i < nv - 1; i++)
      r[i] = static_cast<uint32_t>((un[i] >> s) | (static_cast<uint64_t>(un[i + 1]) << (32 - s)));
    r[nv - 1] = un[nv - 1] >> s;
  }
}

// out (n limbs) += x (nx limbs, nx <= n); the carry out of the top is
// dropped (callers know the sum fits).
static void addinto(uint32_t* out, uint32_t n, const uint32_t* x, uint32_t nx) {
  uint64_t c = 0;
  uint32_t i = 0;
  for (; i < nx; i++) {
    c += static_cast<uint64_t>(out[i]) + x[i];
    out[i] = static_cast<uint32_t>(c);
    c >>= 32;
  }
  for (; c && i < n; i++) {
    c += out[i];
    out[i] = static_cast<uint32_t>(c);
    c >>= 32;
  }
}

// x (n limbs) -= y (ny limbs, y <= x).
static void subfrom(uint32_t* x, uint32_t n, const uint32_t* y, uint32_t ny) {
  uint64_t borrow = 0;
  for (uint32_t i = 0; i < n && (i < ny || borrow); i++) {
    uint64_t d = static_cast<uint64_t>(x[i]) - (i < ny ? y[i] : 0) - borrow;
    x[i] = static_cast<uint32_t>(d);
    borrow = (d >> 32) & 1;
  }
}

// a + b into out (max(na, nb) + 1 limbs).
static uint32_t addsum(const uint32_t* a, uint32_t na, const uint32_t* b, uint32_t nb, uint32_t* out) {
  uint32_t n = na > nb ? na : nb;
  for (uint32_t i = 0; i <= n; i++) out[i] = i < na ? a[i] : 0;
  addinto(out, n + 1, b, nb);
  return n + 1;
}

uint64_t magmulscratch(uint32_t na, uint32_t nb) { return 4 * (static_cast<uint64_t>(na) + nb) + 64 * 8; }

void magmulfast(const uint32_t* a, uint32_t na, const uint32_t* b, uint32_t nb, uint32_t* out, uint32_t* scratch) {
  uint32_t big = na > nb ? na : nb, small = na > nb ? nb : na;
  uint32_t h = big / 2;
  if (small < KARATSUBA_LIMBS || small <= h) {
    magmul(a, na, b, nb, out);
    return;
  }
  // a = a1 B^h + a0, b = b1 B^h + b0: three products of half the size,
  // a0 b0, a1 b1 and (a0 + a1)(b0 + b1), the last less the first two
  uint32_t* sa = scratch;
  uint32_t lsa = addsum(a, h, a + h, na - h, sa);
  uint32_t* sb = sa + lsa;
  uint32_t lsb = addsum(b, h, b + h, nb - h, sb);
  uint32_t* z1 = sb + lsb;
  uint32_t* rest = z1 + lsa + lsb;
  magmulfast(a, h, b, h, out, rest);
  magmulfast(a + h, na - h, b + h, nb - h, out + 2 * h, rest);
  magmulfast(sa, lsa, sb, lsb, z1, rest);
  subfrom(z1, lsa + lsb, out, 2 * h);
  subfrom(z1, lsa + lsb, out + 2 * h, na + nb - 2 * h);
  addinto(out + h, na + nb - h, z1, maglen(z1, lsa + lsb));
}
