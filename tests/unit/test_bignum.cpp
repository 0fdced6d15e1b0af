// Big-integer arithmetic checked against 128-bit integers on random
// operands, conversions, the prime search and allocation failures.
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bignum.h"
#include "bignum_mag.h"

namespace {

// The reference arithmetic runs in 128-bit integers; operands are drawn small enough (at most 120
// bits for sums, 63 bits for products) that the reference results never overflow.
typedef __int128 i128;
typedef unsigned __int128 u128;

// Owns one number.
struct Big {
  Bignum* b;
  // Each Big releases its number exactly once in the destructor, so copying is deleted; a null
  // result from the library is reported as a test failure but still stored.
  explicit Big(Bignum* p) : b(p) { EXPECT_NE(nullptr, p); }
  ~Big() { bignumRelease(b); }
  Big(const Big&) = delete;
  Big& operator=(const Big&) = delete;
};

Bignum* from128(i128 v) {
  unsigned char bytes[16];
  // Writes the value as 16 little-endian two's-complement bytes, byte i holding bits 8i to 8i+7;
  // for -1 all sixteen bytes are 0xFF.
  for (int i = 0; i < 16; i++) bytes[i] = static_cast<unsigned char>(static_cast<u128>(v) >> (8 * i));
  // The signed reading (flag 1) turns a set top bit back into a negative number.
  return bignumFromBin(bytes, 16, 1);
}

i128 to128(const Bignum* b) {
  // At most 127 bits, so the signed 128-bit result cannot wrap.
  EXPECT_LE(bignumNbits(b), 127u);
  unsigned char bytes[16];
  // bignumStringBin fills the bytes little-endian in two's complement, the inverse of from128; the
  // loop rebuilds the value from byte 15 down and the cast restores the sign.
  bignumStringBin(b, bytes, 16);
  u128 v = 0;
  for (int i = 15; i >= 0; i--) v = (v << 8) | bytes[i];
  return static_cast<i128>(v);
}

std::string dec(const Bignum* b) {
  char* s = bignumStringDec(b);
  // bignumStringDec answers null when an allocation fails (see the end of
  // AllocationFailuresAreClean), so a marker stands in for it rather than building a string from a
  // null pointer.
  std::string out = s ? s : "(null)";
  bignumStringRelease(s);
  return out;
}

// The normal form: no leading zero limb, and zero is positive.
void normal(const Bignum* b) {
  // n is the limb count: a single limb may be zero, but a longer number must have a nonzero top
  // limb, and zero itself must carry sign 0.
  EXPECT_TRUE(b->n == 1 || BIGDIGITS(b)[b->n - 1] != 0);
  if (bignumIsNull(b)) {
    EXPECT_EQ(0u, b->sign);
  }
}

class Operands {
 public:
  explicit Operands(unsigned seed) : gen(seed) {}
  // A random number of 0 to maxbits bits with a random sign.
  i128 next(int maxbits, bool sign = true) {
    // bits is uniform over 0..maxbits; 128 random bits are then cut down to their top bits, with
    // bits == 0 handled apart because a shift by 128 is undefined. For maxbits 120 the magnitude
    // stays below 2^120.
    int bits = static_cast<int>(gen() % static_cast<unsigned>(maxbits + 1));
    u128 v = (static_cast<u128>(gen()) << 64) | gen();
    v = bits ? v >> (128 - bits) : 0;
    i128 r = static_cast<i128>(v);
    return sign && (gen() & 1) ? -r : r;
  }

 private:
  std::mt19937_64 gen;
};

// Euclidean remainder, always in [0, |b|): emod(-7, 2) gives -1 + 2 = 1 and emod(7, -2) gives 1.
// ediv divides exactly after removing it, so ediv(-7, 2) is -4 and ediv(7, -2) is -3, the values
// SmallCases expects from the library.
i128 emod(i128 a, i128 b) {
  i128 r = a % b;
  return r < 0 ? r + (b < 0 ? -b : b) : r;
}
i128 ediv(i128 a, i128 b) { return (a - emod(a, b)) / b; }
i128 iabs(i128 a) { return a < 0 ? -a : a; }
// Both factors are reduced to [0, m) first so their product fits while m is below 2^63; m must be
// positive.
i128 mulmod(i128 a, i128 b, i128 m) { return emod(a, m) * emod(b, m) % m; }

TEST(Bignum, AddSubDivModAgainst128Bits) {
  Operands ops(1);
  for (int i = 0; i < 2000; i++) {
    // When i is a multiple of 4 the divisor has at most 40 bits, so long quotients get tested; b
    // can also be 0.
    i128 a = ops.next(120), b = ops.next(i % 4 ? 120 : 40);
    Big x(from128(a)), y(from128(b));
    Big s(bignumAdd(x.b, y.b)), d(bignumSub(x.b, y.b)), q(bignumDiv(x.b, y.b)), r(bignumMod(x.b, y.b));
    for (const Bignum* z : {s.b, d.b, q.b, r.b}) normal(z);
    EXPECT_EQ(a + b, to128(s.b));
    EXPECT_EQ(a - b, to128(d.b));
    // The library's comparison must give exactly -1, 0 or 1.
    EXPECT_EQ(bignumCmp(x.b, y.b), a < b ? -1 : a > b);
    // Dividing by zero yields a zero quotient and a zero remainder instead of an error.
    if (b == 0) {
      EXPECT_TRUE(bignumIsNull(q.b) && bignumIsNull(r.b));
      continue;
    }
    i128 qq = to128(q.b), rr = to128(r.b);
    // The library divides Euclidean-style: the remainder is never negative, unlike C's truncating
    // %.
    EXPECT_EQ(a, b * qq + rr);
    EXPECT_TRUE(rr >= 0 && rr < iabs(b));
  }
}

TEST(Bignum, MulAndModularAgainst128Bits) {
  Operands ops(2);
  for (int i = 0; i < 1000; i++) {
    // m is at least 1 and a, b stay under 2^63, so a * b and every mulmod product fit in 128 bits.
    i128 a = ops.next(63), b = ops.next(63), m = ops.next(63, false) + 1;
    // Every other exponent has at most 8 bits, so zero and small exponents come up often.
    i128 e = ops.next(i % 2 ? 63 : 8, false);
    Big x(from128(a)), y(from128(b)), mm(from128(m)), ee(from128(e));
    Big p(bignumMul(x.b, y.b)), pn(bignumMulN(x.b, y.b, mm.b)), pe(bignumExpN(x.b, ee.b, mm.b));
    EXPECT_EQ(a * b, to128(p.b));
    EXPECT_EQ(mulmod(a, b, m), to128(pn.b));
    // want starts at 1 mod m, which is 0 when m is 1, except that exponent 0 gives 1 even then;
    // the library follows the same rule (see SmallCases). The loop is square-and-multiply over the
    // bits of e.
    i128 want = e == 0 ? 1 : 1 % m, base = emod(a, m);
    for (i128 k = e; k; k >>= 1, base = base * base % m)
      if (k & 1) want = want * base % m;
    EXPECT_EQ(want, to128(pe.b)) << static_cast<long long>(e);
    // the extended Euclidean algorithm, step for step
    Big inv(bignumInv(x.b, mm.b));
    // Reference extended Euclid on (a, m): u keeps u * a congruent to s modulo m along the
    // remainder chain, so when r reaches 0, s is the gcd and emod(u, m) the expected answer,
    // checked even when no inverse exists.
    i128 s = a, r = m, u = 1, v = 0;
    while (r) {
      i128 t = u - mulmod(ediv(s, r), v, m);
      i128 nr = emod(s, r);
      s = r;
      r = nr;
      u = v;
      v = t;
    }
    EXPECT_EQ(emod(u, m), to128(inv.b));
    // Only a gcd of 1 makes the result a true inverse, and modulo 1 every product is 0, so the
    // product check is limited to those cases.
    if (s == 1 && m > 1) {
      EXPECT_EQ(1, mulmod(a, to128(inv.b), m));
    }
    Big g(bignumPgcd(x.b, y.b));
    // Euclid with nonnegative remainders; if a is 0 the loop never runs and the expected gcd is b
    // itself, sign included.
    i128 gr = a, gs = b;
    while (gr) {
      i128 t = emod(gs, gr);
      gs = gr;
      gr = t;
    }
    EXPECT_EQ(gs, to128(g.b));
  }
}

TEST(Bignum, SmallCases) {
  struct Case {
    i128 a, b;
    const char *div, *mod;
  } cases[] = {
      {-7, 2, "-4", "1"}, {7, -2, "-3", "1"}, {-7, -2, "4", "1"}, {7, 0, "0", "0"}, {-1, 2, "-1", "1"},
      {-8, 2, "-4", "0"},
  };
  // Each pair rebuilds a with a nonnegative remainder, e.g. -7 = 2 * -4 + 1 and 7 = -2 * -3 + 1;
  // divisor 0 gives 0 and 0.
  for (const Case& c : cases) {
    Big a(from128(c.a)), b(from128(c.b)), q(bignumDiv(a.b, b.b)), r(bignumMod(a.b, b.b));
    EXPECT_EQ(c.div, dec(q.b));
    EXPECT_EQ(c.mod, dec(r.b));
  }
  // 3 * 5 = 15 is 1 modulo 7.
  Big three(bignumFromInt(3)), seven(bignumFromInt(7)), inv(bignumInv(three.b, seven.b));
  EXPECT_EQ("5", dec(inv.b));
  // Modulo 1, exponent 0 still gives 1 while exponent 3 gives 0.
  Big one(bignumFromInt(1)), zero(bignumFromInt(0)), e0(bignumExpN(seven.b, zero.b, one.b));
  EXPECT_EQ("1", dec(e0.b));
  Big e1(bignumExpN(seven.b, three.b, one.b));
  EXPECT_EQ("0", dec(e1.b));
  // a modulus that is not positive gives 0
  Big neg(bignumFromInt(-5)), x1(bignumExpN(seven.b, three.b, neg.b)), x2(bignumMulN(seven.b, three.b, zero.b)),
      x3(bignumInv(three.b, neg.b));
  EXPECT_EQ("0", dec(x1.b));
  EXPECT_EQ("0", dec(x2.b));
  EXPECT_EQ("0", dec(x3.b));
  // Halving -3 gives -1, so the shift rounds toward zero rather than down, and halving -1 must
  // give a positive zero.
  Big m3(bignumFromInt(-3)), h(bignumShr(m3.b)), n0(bignumNeg(zero.b)), m1(bignumFromInt(-1)), h1(bignumShr(m1.b));
  EXPECT_EQ("-1", dec(h.b));
  EXPECT_EQ("0", dec(n0.b));
  EXPECT_EQ("0", dec(h1.b));
  normal(h1.b);
  // Zero has no bits; 65536 is 2^16 and needs 17.
  EXPECT_EQ(0u, bignumNbits(zero.b));
  Big big(bignumFromInt(65536)), dbl(bignumShl(m3.b));
  EXPECT_EQ(17u, bignumNbits(big.b));
  EXPECT_EQ("-6", dec(dbl.b));
  Big mn(bignumFromInt(INT32_MIN));
  EXPECT_EQ("-2147483648", dec(mn.b));
  // INT32_MIN survives both conversions; the result is compared as an unsigned bit pattern.
  EXPECT_EQ(0x80000000u, bignumToInt(mn.b));
}

TEST(Bignum, DecimalRoundTrip) {
  std::mt19937 gen(4);
  // Lengths on both sides of 9/10 and 19 digits; the first digit is never 0, so the expected text
  // has no leading zero.
  for (int len : {1, 9, 10, 19, 300}) {
    for (const char* sign : {"", "-"}) {
      std::string digits(1, static_cast<char>('1' + gen() % 9));
      while (digits.size() < static_cast<size_t>(len)) digits += static_cast<char>('0' + gen() % 10);
      Big b(bignumFromDec((sign + digits).c_str()));
      EXPECT_EQ(sign + digits, dec(b.b));
      // Leading zeros are skipped and parsing stops at the first non-digit, so the trailing x99 is
      // ignored.
      Big z(bignumFromDec((std::string(sign) + "000" + digits + "x99").c_str()));
      EXPECT_EQ(sign + digits, dec(z.b));
    }
  }
  // Empty, sign-only, zero and non-digit input all parse to zero, which must be in normal form
  // with a positive sign.
  for (const char* zero : {"", "-", "-0", "000", "abc"}) {
    Big z(bignumFromDec(zero));
    EXPECT_EQ("0", dec(z.b));
    normal(z.b);
  }
  Big p(bignumFromDec("-000123abc"));
  EXPECT_EQ("-123", dec(p.b));
}

TEST(Bignum, BinaryRoundTrip) {
  std::mt19937 gen(5);
  for (uint32_t len : {1u, 2u, 3u, 7u, 33u}) {
    std::vector<unsigned char> bytes(len);
    for (auto& c : bytes) c = static_cast<unsigned char>(gen());
    bytes[len - 1] |= 0x80;  // negative when signed
    // Flag 1 reads the bytes as two's complement, flag 0 as unsigned.
    Big neg(bignumFromBin(bytes.data(), len, 1)), pos(bignumFromBin(bytes.data(), len, 0));
    EXPECT_EQ(1u, neg.b->sign);
    EXPECT_EQ(0u, pos.b->sign);
    // the two readings differ by 256^len
    Big diff(bignumSub(pos.b, neg.b));
    // For len 1 with byte 0x80: unsigned 128 minus signed -128 is 256, a 9-bit number, matching 8
    // * len + 1.
    EXPECT_EQ(8 * len + 1, bignumNbits(diff.b));
    std::vector<unsigned char> back(len);
    // Writing back either reading gives the original bytes: the output keeps the low 8 * len bits
    // in two's complement.
    bignumStringBin(neg.b, back.data(), len);
    EXPECT_EQ(bytes, back);
    bignumStringBin(pos.b, back.data(), len);
    EXPECT_EQ(bytes, back);
  }
  const unsigned char ff[3] = {0xFF, 0xFF, 0xFF};
  // A length of 0 reads as zero.
  Big m1(bignumFromBin(ff, 3, 1)), u(bignumFromBin(ff, 3, 0)), e(bignumFromBin(ff, 0, 1));
  EXPECT_EQ("-1", dec(m1.b));
  EXPECT_EQ("16777215", dec(u.b));
  EXPECT_EQ("0", dec(e.b));
  Big x(bignumFromInt(65536));
  unsigned char two[2] = {9, 9};
  // 65536 does not fit in 2 bytes; only its low 16 bits, both zero, are written.
  bignumStringBin(x.b, two, 2);
  EXPECT_EQ(0, two[0] | two[1]);
}

// Sizes past 65535 16-bit digits keep their count.
TEST(Bignum, LargeSizes) {
  std::vector<unsigned char> ones(131070, 0xFF);  // 2^1048560 - 1
  Big a(bignumFromBin(ones.data(), static_cast<uint32_t>(ones.size()), 0));
  // Doubling adds one bit; times 3 the value is 2^(k+1) + 2^k - 3 with k = 1048560, which has k +
  // 2 bits; halving the doubled value gives a back.
  Big s(bignumShl(a.b)), three(bignumFromInt(3)), p(bignumMul(a.b, three.b)), h(bignumShr(s.b));
  EXPECT_EQ(1048561u, bignumNbits(s.b));
  EXPECT_EQ(1048562u, bignumNbits(p.b));
  EXPECT_EQ(0, bignumCmp(h.b, a.b));
  // With flag 1 the random number has exactly the requested size, here past the size of a itself.
  Big r(bignumRand(1048577, 1));
  EXPECT_EQ(1048577u, bignumNbits(r.b));
}

TEST(Bignum, RandomSizes) {
  // bignumRand draws from rand(), so srand fixes its output, as the last check shows.
  srand(11);
  for (int bits : {1, 15, 16, 17, 20, 100}) {
    // Flag 1 demands exactly bits bits, flag 0 at most bits.
    Big r(bignumRand(bits, 1)), l(bignumRand(bits, 0));
    EXPECT_EQ(static_cast<uint32_t>(bits), bignumNbits(r.b));
    EXPECT_LE(bignumNbits(l.b), static_cast<uint32_t>(bits));
  }
  // Zero, negative and too large sizes give zero rather than null.
  for (int bits : {0, -5, BIGNUM_MAXRANDBITS + 1, INT32_MAX}) {
    Big z(bignumRand(bits, 1));
    EXPECT_TRUE(bignumIsNull(z.b));
  }
  // reproducible after the same seed
  srand(12);
  Big a(bignumRand(200, 1));
  srand(12);
  Big b(bignumRand(200, 1));
  EXPECT_EQ(0, bignumCmp(a.b, b.b));
}

bool prime(uint64_t p) {
  if (p < 2) return false;
  for (uint64_t d = 2; d * d <= p; d++)
    if (p % d == 0) return false;
  return true;
}

TEST(Bignum, PrimalGivesPrimesOfTheExactSize) {
  srand(13);
  for (int bits = 8; bits <= 32; bits++) {
    // Primes of every size from 8 to 32 bits, checked by trial division.
    Big p(bignumPrimal(bits, 20));
    uint64_t v = static_cast<uint64_t>(to128(p.b));
    EXPECT_EQ(static_cast<uint32_t>(bits), bignumNbits(p.b));
    EXPECT_TRUE(prime(v)) << v;
    // The search must also never return a prime that is 1 modulo 3.
    EXPECT_NE(1u, v % 3);
  }
  // Sizes 2 and 3 give 3 and 5 whatever the round count, 0 included.
  for (int rounds : {0, 1, 5}) {
    Big two(bignumPrimal(2, rounds)), three(bignumPrimal(3, rounds));
    EXPECT_EQ("3", dec(two.b));
    EXPECT_EQ("5", dec(three.b));
  }
  // Sizes or round counts above the limits give null.
  EXPECT_EQ(nullptr, bignumPrimal(BIGNUM_MAXPRIMEBITS + 1, 1));
  EXPECT_EQ(nullptr, bignumPrimal(64, BIGNUM_MAXPRIMEROUNDS + 1));
  EXPECT_EQ(nullptr, bignumPrimal(64, INT32_MAX));
  Big most(bignumPrimal(2, BIGNUM_MAXPRIMEROUNDS));
  EXPECT_EQ("3", dec(most.b));
  // a known prime and a Carmichael number
  Big m61(bignumFromDec("2305843009213693951")), c(bignumFromDec("561"));
  // Miller-Rabin answers 1 on a prime every time; on 561 at least one of ten runs must answer 0,
  // so bases are drawn afresh on each call.
  for (int i = 0; i < 10; i++) EXPECT_EQ(1, bignumMillerRabin(m61.b));
  int fails = 0;
  for (int i = 0; i < 10; i++) fails += bignumMillerRabin(c.b) == 0;
  EXPECT_GT(fails, 0);
}

// Every allocation of an operation fails in turn: the operation answers
// nullptr and frees what it had (the leak checker sees the rest).
TEST(Bignum, AllocationFailuresAreClean) {
  Big a(bignumFromDec("123456789012345678901234567890123")), m(bignumFromDec("-98765432109876543211"));
  Big e(bignumFromDec("65537")), p(bignumFromDec("340282366920938463463374607431768211507"));
  // Each operation is wrapped to one three-operand signature so a single loop drives them all;
  // unused operands are ignored.
  typedef Bignum* (*OP)(const Bignum*, const Bignum*, const Bignum*);
  OP ops[] = {
      [](const Bignum* x, const Bignum* y, const Bignum*) { return bignumMod(x, y); },
      [](const Bignum* x, const Bignum* y, const Bignum*) { return bignumDiv(x, y); },
      [](const Bignum* x, const Bignum*, const Bignum* z) { return bignumInv(x, z); },
      [](const Bignum* x, const Bignum* y, const Bignum*) { return bignumPgcd(x, y); },
      [](const Bignum* x, const Bignum* y, const Bignum* z) { return bignumExpN(x, y, z); },
      [](const Bignum* x, const Bignum* y, const Bignum* z) { return bignumMulN(x, y, z); },
      [](const Bignum*, const Bignum*, const Bignum*) { return bignumPrimal(40, 3); },
      [](const Bignum*, const Bignum*, const Bignum* z) {
        Bignum* r = nullptr;
        // A negative answer from bignumMillerRabin counts as failure and maps to null.
        int k = bignumMillerRabin(z);
        if (k >= 0) r = bignumFromInt(k);
        return r;
      },
  };
  for (OP op : ops) {
    int failures = 0;
    for (int64_t n = 0;; n++) {
      // srand(1) before each try keeps the random draws, and so the sequence of allocations,
      // identical between tries.
      srand(1);
      // Allocation failure is injected according to n and turned off again with -1; n grows by one
      // each try until the operation completes.
      bignum_failafter = n;
      // bignumExpN gets 65537 as exponent; the others get the negative m as second operand and p
      // as third.
      Bignum* r = op(a.b, op == ops[4] ? e.b : m.b, p.b);
      bignum_failafter = -1;
      if (r) {
        bignumRelease(r);
        break;
      }
      failures++;
      ASSERT_LT(n, 100000);
    }
    // At least one failure shows the operation allocates at all.
    EXPECT_GT(failures, 0);
  }
  // With 0 the first allocation fails and the decimal text comes back null.
  bignum_failafter = 0;
  EXPECT_EQ(nullptr, bignumStringDec(a.b));
  bignum_failafter = -1;
}

}  // namespace

namespace {

// Karatsuba's products against the schoolbook, over sizes around the
// threshold and unbalanced operands.
TEST(Bignum, LargeProductsAgreeWithSchoolbook) {
  std::mt19937 gen(6);
  for (int round = 0; round < 40; round++) {
    // na and nb count 4-byte units; in two rounds of three b has between about half and all of a's
    // length, otherwise a random length of its own.
    uint32_t na = 1 + gen() % 300, nb = round % 3 ? na - gen() % (na / 2 + 1) : 1 + gen() % 300;
    if (nb == 0) nb = 1;
    std::vector<unsigned char> x(4 * na), y(4 * nb);
    for (auto& c : x) c = static_cast<unsigned char>(gen());
    for (auto& c : y) c = static_cast<unsigned char>(round % 5 ? gen() : 0xFF);  // all ones: carries everywhere
    // a is read unsigned and b signed, so the product's sign must be b's.
    Big a(bignumFromBin(x.data(), 4 * na, 0)), b(bignumFromBin(y.data(), 4 * nb, 1)), p(bignumMul(a.b, b.b));
    std::vector<uint32_t> want(a.b->n + b.b->n);
    // magmul writes the magnitude product into a.n + b.n limbs as the reference; maglen drops its
    // leading zero limbs before the comparison.
    magmul(BIGDIGITS(a.b), a.b->n, BIGDIGITS(b.b), b.b->n, want.data());
    uint32_t n = maglen(want.data(), static_cast<uint32_t>(want.size()));
    ASSERT_EQ(n, p.b->n) << na << " x " << nb;
    EXPECT_EQ(0, magcmp(want.data(), n, BIGDIGITS(p.b), p.b->n)) << na << " x " << nb;
    EXPECT_EQ(b.b->sign, p.b->sign);
  }
}

// Exponentiation with moduli of several limbs, odd and even, against
// repeated modular products; Fermat's little theorem on known primes.
TEST(Bignum, ExponentiationWithLargeModuli) {
  std::mt19937 gen(7);
  for (int round = 0; round < 20; round++) {
    // Moduli of 8 to 87 bytes; the parity of the lowest byte alternates between rounds, so odd and
    // even moduli alternate, and the top byte is forced nonzero.
    uint32_t bytes = 8 + gen() % 80;
    std::vector<unsigned char> mb(bytes), bb(bytes + 5);
    for (auto& c : mb) c = static_cast<unsigned char>(gen());
    for (auto& c : bb) c = static_cast<unsigned char>(gen());
    mb[0] = static_cast<unsigned char>(round % 2 ? mb[0] | 1 : mb[0] & ~1);
    mb[bytes - 1] |= 1;
    // The base is 5 bytes longer than the modulus and signed, so it must be reduced first.
    Big m(bignumFromBin(mb.data(), bytes, 0)), b(bignumFromBin(bb.data(), bytes + 5, 1));
    uint32_t e = gen() % 3000 + 1;
    Big ee(bignumFromInt(static_cast<int32_t>(e))), got(bignumExpN(b.b, ee.b, m.b));
    // Reference: e modular products starting from 1.
    Bignum* want = bignumFromInt(1);
    for (uint32_t i = 0; i < e; i++) {
      Bignum* next = bignumMulN(want, b.b, m.b);
      bignumRelease(want);
      want = next;
    }
    EXPECT_EQ(0, bignumCmp(want, got.b)) << dec(want) << " " << dec(got.b);
    bignumRelease(want);
  }
  for (const char* prime : {"170141183460469231731687303715884105727",  // 2^127 - 1
                            "6864797660130609714981900799081393217269435300143305409394463459185543183397656052122559"
                            "640661454554977296311391480858037121987999716643812574028291115057151"}) {  // 2^521 - 1
    Big p(bignumFromDec(prime)), one(bignumFromInt(1)), pm1(bignumSub(p.b, one.b));
    // Fermat: a^(p-1) is 1 modulo a prime p not dividing a; a negative base is included.
    for (int32_t a : {2, 3, -5, 123456789}) {
      Big base(bignumFromInt(a)), r(bignumExpN(base.b, pm1.b, p.b));
      EXPECT_EQ("1", dec(r.b));
    }
  }
}

}  // namespace
