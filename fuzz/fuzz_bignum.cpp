// libFuzzer target: big integers from arbitrary bytes, read as decimal text
// and as two signed binary numbers, with the identities that must hold
// between the operations.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bignum.h"
#include "bignum_mag.h"

namespace {

void check(bool ok) {
  if (!ok) abort();
}

// Big owns one Bignum, aborting if an operation returned null, and releases it at scope end, so
// every result is freed.
struct Big {
  Bignum* b;
  explicit Big(Bignum* p) : b(p) { check(p != nullptr); }
  ~Big() { bignumRelease(b); }
  Big(const Big&) = delete;
  Big& operator=(const Big&) = delete;
};

// Normal means the top digit is nonzero unless there is a single digit, and zero carries no sign.
// For example, n=1, digit 0, sign 1 fails.
bool normal(const Bignum* b) {
  return (b->n == 1 || BIGDIGITS(b)[b->n - 1] != 0) && !(bignumIsNull(b) && b->sign);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  // decimal text: parse, print, parse again
  std::string text(reinterpret_cast<const char*>(data), size);
  Big d(bignumFromDec(text.c_str()));
  check(normal(d.b));
  char* s = bignumStringDec(d.b);
  check(s != nullptr);
  Big d2(bignumFromDec(s));
  check(!bignumCmp(d.b, d2.b));
  bignumStringRelease(s);

  // two signed little-endian numbers
  size_t half = size / 2;
  Big a(bignumFromBin(data, static_cast<uint32_t>(half), 1));
  Big b(bignumFromBin(data + half, static_cast<uint32_t>(size - half), 1));
  check(normal(a.b) && normal(b.b));
  // The buffer has exactly b's input length, so writing b back must give those bytes again. With
  // size 5, a takes 2 bytes and b takes 3.
  std::vector<unsigned char> back(size - half);
  bignumStringBin(b.b, back.data(), static_cast<uint32_t>(back.size()));
  check(back.empty() || !memcmp(back.data(), data + half, back.size()));

  Big sum(bignumAdd(a.b, b.b)), diff(bignumSub(sum.b, b.b));
  check(normal(sum.b) && !bignumCmp(diff.b, a.b));
  Big q(bignumDiv(a.b, b.b)), r(bignumMod(a.b, b.b));
  // The remainder is never negative whatever the signs, so a = b*q + r with r < |b| is checked
  // when b is nonzero.
  check(normal(q.b) && normal(r.b) && !r.b->sign);
  if (!bignumIsNull(b.b)) {
    Big bq(bignumMul(b.b, q.b)), back2(bignumAdd(bq.b, r.b)), babs(bignumAbs(b.b));
    check(!bignumCmp(back2.b, a.b) && bignumCmp(r.b, babs.b) < 0);
  }
  Big p(bignumMul(a.b, b.b));
  // The product's magnitude must match magmul over n_a + n_b digits.
  std::vector<uint32_t> want(a.b->n + b.b->n);
  magmul(BIGDIGITS(a.b), a.b->n, BIGDIGITS(b.b), b.b->n, want.data());
  check(!magcmp(want.data(), static_cast<uint32_t>(want.size()), BIGDIGITS(p.b), p.b->n));

  // modular identities with |b| as the modulus
  if (size < 600) {
    Big m(bignumAbs(b.b));
    // Squaring by exponent 2 must equal a*a reduced by m, except when m is zero.
    Big two(bignumFromInt(2)), sq(bignumExpN(a.b, two.b, m.b)), mm(bignumMulN(a.b, a.b, m.b));
    check(!bignumCmp(sq.b, mm.b) || bignumIsNull(m.b));
    Big inv(bignumInv(a.b, m.b)), g(bignumPgcd(a.b, m.b));
    check(normal(inv.b) && normal(g.b));
    // The inverse is checked only when the gcd is 1 and the modulus is above 1, since modulo 1
    // every value is 0.
    if (bignumIsOne(g.b) && !bignumIsOne(m.b) && !bignumIsNull(m.b)) {
      Big one(bignumMulN(a.b, inv.b, m.b));
      check(bignumIsOne(one.b));
    }
  }
  return 0;
}
