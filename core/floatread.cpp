// The float reader of literals and atof: a decimal text (optional '-',
// digits, at most one '.', no exponent) to the nearest float word, a tie to
// the neighbour whose last bit is 0, the rounding every float result gets.
//
// Rounding the double nearest to the text would round twice: the text
// "8388609.0000000000000000001" lies above the tie between the words
// 8388608 and 8388610, but its nearest double is the tie itself, which
// then goes to the even word, 8388608. So the double here is only an
// estimate of known error; when it falls too near the midpoint between its
// two candidate words, the text is compared digit by digit with the exact
// decimal expansion of that midpoint. Both steps read each byte of the
// text at most once, however long it is, and use no library reader (whose
// decimal point would be the locale's).
#include <cstdint>
#include <cstring>

#include "lexhelpers.h"

namespace {

// The digits of a text, the point skipped: the value is 0.d1 d2 d3 ... times
// 10^exp10, d1 the first nonzero digit (at first; null for the value 0).
// Its first 19 digits, exact in 64 bits, are lead (count of them: leadlen);
// those after them change the value by less than 10^-18 of it.
struct Digits {
  const char* first;
  const char* end;
  int64_t exp10;
  uint64_t lead;
  int leadlen;
};

// isnum of the lexer, inlined: these loops run once for every digit read.
inline bool digit(char c) { return static_cast<unsigned>(c - '0') < 10u; }

// Reads the digits from p on into lead (up to 19 of them in all); answers
// where they end.
inline const char* gather(const char* p, uint64_t& lead, int& leadlen) {
  for (; leadlen < 19 && digit(*p); p++, leadlen++) lead = lead * 10 + static_cast<uint64_t>(*p - '0');
  while (digit(*p)) p++;
  return p;
}

// The next digit from p on (stepping over the point), or -1 at the end.
int nextdigit(const char*& p, const char* end) {
  if (p < end && *p == '.') p++;
  if (p >= end) return -1;
  return *p++ - '0';
}

// Powers of ten as the nearest doubles (exact up to 10^22).
const double POW10[] = {
    1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
    1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22, 1e23, 1e24, 1e25, 1e26, 1e27, 1e28, 1e29, 1e30, 1e31,
    1e32, 1e33, 1e34, 1e35, 1e36, 1e37, 1e38, 1e39, 1e40, 1e41, 1e42, 1e43, 1e44, 1e45, 1e46, 1e47,
    1e48, 1e49, 1e50, 1e51, 1e52, 1e53, 1e54, 1e55, 1e56, 1e57, 1e58, 1e59, 1e60, 1e61, 1e62, 1e63,
};

// A nonnegative integer of up to 12 limbs of 32 bits, little-endian: the
// midpoints need at most 2^24 times 5^149, below 2^371.
struct Small {
  uint32_t limb[12];
  int n;
};

const uint32_t POW5[14] = {1, 5, 25, 125, 625, 3125, 15625, 78125, 390625, 1953125, 9765625, 48828125, 244140625,
                           1220703125};

void mulsmall(Small& b, uint32_t k) {
  uint64_t carry = 0;
  for (int i = 0; i < b.n; i++) {
    uint64_t t = static_cast<uint64_t>(b.limb[i]) * k + carry;
    b.limb[i] = static_cast<uint32_t>(t);
    carry = t >> 32;
  }
  if (carry) b.limb[b.n++] = static_cast<uint32_t>(carry);
}

// Divides by k, answers the remainder.
uint32_t divsmall(Small& b, uint32_t k) {
  uint64_t rem = 0;
  for (int i = b.n - 1; i >= 0; i--) {
    uint64_t t = (rem << 32) | b.limb[i];
    b.limb[i] = static_cast<uint32_t>(t / k);
    rem = t % k;
  }
  while (b.n > 0 && b.limb[b.n - 1] == 0) b.n--;
  return static_cast<uint32_t>(rem);
}

// The sign of (the text's value - m times 2^e2), m > 0 and odd, both
// nonzero. m 2^e2 is written as an integer times 10^(e2 when negative),
// whose decimal digits then face the text's digits. Seldom needed: kept out
// of the reader's common path.
__attribute__((noinline)) int comparemid(const Digits& t, uint32_t m, int e2) {
  Small b = {{m}, 1};
  int exp10 = 0;
  if (e2 >= 0) {
    for (int left = e2; left > 0; left -= 31) mulsmall(b, 1u << (left < 31 ? left : 31));
  } else {
    for (int left = -e2; left > 0; left -= 13) mulsmall(b, POW5[left < 13 ? left : 13]);
    exp10 = e2;
  }
  // The digits, most significant first (5^149 times 2^24 has 112).
  char digits[120];
  int len = 0;
  char chunk[9];
  while (b.n > 0) {
    uint32_t r = divsmall(b, 1000000000u);
    for (int i = 0; i < 9; i++, r /= 10) chunk[i] = static_cast<char>(r % 10);
    for (int i = 0; i < 9; i++) digits[len++] = chunk[i];  // least significant first for now
  }
  while (len > 0 && digits[len - 1] == 0) len--;  // the zeros above the top chunk's first digit
  for (int i = 0, j = len - 1; i < j; i++, j--) {
    char c = digits[i];
    digits[i] = digits[j];
    digits[j] = c;
  }
  int64_t midexp10 = exp10 + len;
  if (t.exp10 != midexp10) return t.exp10 > midexp10 ? 1 : -1;
  const char* p = t.first;
  for (int i = 0; i < len; i++) {
    int d = nextdigit(p, t.end);
    if (d < 0) {
      for (; i < len; i++)
        if (digits[i]) return -1;
      return 0;
    }
    if (d != digits[i]) return d > digits[i] ? 1 : -1;
  }
  for (int d; (d = nextdigit(p, t.end)) >= 0;)
    if (d) return 1;
  return 0;
}

// The bits of the positive float word nearest to the text's nonzero value.
uint32_t nearestword(const Digits& t) {
  // Past the largest float (3.4e38) or below half the smallest (1.4e-45).
  if (t.exp10 > 39) return 0x7F800000u;
  if (t.exp10 < -44) return 0;
  int64_t q = t.exp10 - t.leadlen;  // from -63 to 38
  double a = q >= 0 ? static_cast<double>(t.lead) * POW10[q] : static_cast<double>(t.lead) / POW10[-q];
  // At most three roundings of half an ulp (2^-53) and the digits left out
  // (10^-18): a is within 2^-51 of the value, relatively.
  uint64_t bits;
  memcpy(&bits, &a, sizeof bits);
  int e = static_cast<int>(bits >> 52) - 1023;  // 2^e <= a < 2^(e+1)
  if (e >= 128) return 0x7F800000u;
  uint64_t mant = (bits & ((1ull << 52) - 1)) | (1ull << 52);  // a = mant 2^(e-52)
  // The words are 2^(e-22) apart, 2^-148 among the denormals: the bits of
  // mant below that step are dropped to get the word below a.
  int shift = 30 + (e < -126 ? -126 - e : 0);
  uint64_t n = mant >> shift;
  uint32_t below = (static_cast<uint32_t>((e < -126 ? -126 : e) + 126) << 23) + static_cast<uint32_t>(n << 1);
  int64_t fromhalf = static_cast<int64_t>(mant & ((1ull << shift) - 1)) - static_cast<int64_t>(1ull << (shift - 1));
  // a is below 2^53 units of mant's last bit, so the value is within 4
  // units of a: past 32 units from the midpoint, a is on the value's side.
  int side;
  if (fromhalf > 32)
    side = 1;
  else if (fromhalf < -32)
    side = -1;
  else
    side = comparemid(t, static_cast<uint32_t>(2 * n + 1), e - 52 + shift - 1);
  if (side > 0 || (side == 0 && (n & 1))) return below + 2;  // the next word (infinity after the largest)
  return below;
}

}  // namespace

float nyd_atof(const char* s) {
  bool negative = *s == '-';
  if (negative) s++;
  // A sign with no digit after it is no number: 0.0, not -0.0. ("-0" and
  // "-.0" have their digit and keep the sign.)
  if (!digit(*s) && !(*s == '.' && digit(s[1]))) negative = false;
  // The integer part, then the decimals; leading zeros are no digits.
  const char* first = nullptr;
  int64_t exp10 = 0;
  uint64_t lead = 0;
  int leadlen = 0;
  while (*s == '0') s++;
  if (digit(*s)) first = s;
  const char* point = gather(s, lead, leadlen);
  exp10 = point - s;
  s = point;
  if (*s == '.') {
    s++;
    if (!first) {
      for (; *s == '0'; s++) exp10--;
      if (digit(*s)) first = s;
    }
    s = gather(s, lead, leadlen);
  }
  uint32_t bits = first ? nearestword(Digits{first, s, exp10, lead, leadlen}) : 0;
  if (negative) bits |= 0x80000000u;
  float f;
  memcpy(&f, &bits, sizeof f);
  return f;
}
