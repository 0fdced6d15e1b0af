// The float reader of literals and atof: what it accepts, and that it gives
// the float word nearest to the decimal text, a tie to the word whose last
// bit is 0, however many digits the text has.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "heap.h"
#include "lexhelpers.h"

namespace {

uint32_t readbits(const std::string& s) {
  float f = nyd_atof(s.c_str());
  uint32_t u;
  memcpy(&u, &f, sizeof u);
  return u;
}

struct Case {
  const char* text;
  uint32_t bits;
};

TEST(FloatRead, Syntax) {
  // An optional '-', digits, at most one '.', up to the first other byte.
  const Case cases[] = {
      {"1.5", 0x3fc00000},   {"-2.25", 0xc0100000}, {"12.", 0x41400000}, {"1.", 0x3f800000},
      {".5", 0x3f000000},    {"-.5", 0xbf000000},   {"", 0},             {".", 0},
      {"-", 0},              {"-.", 0},             {"-0", 0x80000000},  {"0.000", 0},
      {"abc", 0},            {"-abc", 0},           {" 1", 0},           {"+1", 0},
      {"--1", 0},            {"12abc", 0x41400000}, {"12.5abc", 0x41480000}, {"1.2.3", 0x3f99999a},
      {"1..2", 0x3f800000},  {"1e3", 0x3f800000},   {"3", 0x40400000},   {"007.250", 0x40e80000},
  };
  for (const Case& c : cases) EXPECT_EQ(c.bits, readbits(c.text)) << c.text;
}

TEST(FloatRead, SignWithoutDigit) {
  // A '-' with no digit after it reads as positive zero; a zero that has
  // its digit keeps the sign.
  const Case cases[] = {
      {"-", 0},           {"-.", 0},           {"-abc", 0},          {"--1", 0},          {"-inf", 0},
      {"-nan", 0},        {"-e5", 0},          {"- 1", 0},           {"-+1", 0},          {"-..5", 0},
      {"-.e1", 0},        {"-.-1", 0},         {"-0", 0x80000000},   {"-0.0", 0x80000000}, {"-0e5", 0x80000000},
      {"-.0", 0x80000000}, {"-0.", 0x80000000}, {"-00", 0x80000000}, {"-0abc", 0x80000000}, {"-0.000", 0x80000000},
      {"-.5", 0xbf000000}, {"-1", 0xbf800000}, {"-1e5", 0xbf800000},
  };
  for (const Case& c : cases) EXPECT_EQ(c.bits, readbits(c.text)) << c.text;
}

TEST(FloatRead, NearestWord) {
  const Case cases[] = {
      {"0.1", 0x3dcccccc},
      {"1.0000003", 0x3f800002},  // through the nearest single, a tie: 0x3f800004
      {"-1.0000006", 0xbf800006},
      {"16777215.0", 0x4b800000},  // a tie: to the even word
      {"16777215", 0x4b800000},
      {"123456789", 0x4ceb79a2},
      {"123456789.123", 0x4ceb79a2},
      {"7193537819", 0x4fd66256},
      {"2.7182818284", 0x402df854},
      {"2147483520.0", 0x4f000000},  // a tie
      {"2147483519.9", 0x4efffffe},
      {"8388609", 0x4b000000},                         // a tie
      {"8388609.0000000000000000000001", 0x4b000002},  // past the double's reach
      {"8388608.9999999999999999999999", 0x4b000000},
      {"1329227995784915872903807060280344576.000000", 0x7b800000},  // 2^120
      {"340282326356119256160033759537265639424.0", 0x7f7ffffe},     // the largest word
      {"340282346638528859811704183484516925439.9", 0x7f7ffffe},
      {"340282346638528859811704183484516925440", 0x7f800000},  // halfway to 2^128: infinity
      {"-99999999999999999999999999999999999999999999999999", 0xff800000},
      {"0.000000000000000000000000000000000000011754942", 0x007ffffe},  // denormals
      {"0.0000000000000000000000000000000000000000000015", 0x00000002},
      {"0.000000000000000000000000000000000000000000001", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(c.bits, readbits(c.text)) << c.text;
}

// The exact decimal text of m times 2^e, worked out digit by digit.
std::string exactdecimal(uint64_t m, int e) {
  std::vector<int> digits;  // most significant first
  for (char c : std::to_string(m)) digits.push_back(c - '0');
  size_t decimals = 0;
  for (; e > 0; e--) {
    int carry = 0;
    for (size_t i = digits.size(); i-- > 0;) {
      int d = digits[i] * 2 + carry;
      digits[i] = d % 10;
      carry = d / 10;
    }
    if (carry) digits.insert(digits.begin(), carry);
  }
  for (; e < 0; e++) {
    int rest = 0;
    for (int& d : digits) {
      int v = rest * 10 + d;
      d = v / 2;
      rest = v % 2;
    }
    if (rest) {
      digits.push_back(5);
      decimals++;
    }
  }
  while (digits.size() <= decimals) digits.insert(digits.begin(), 0);
  std::string s;
  for (size_t i = 0; i < digits.size(); i++) {
    if (i == digits.size() - decimals) s += '.';
    s += static_cast<char>('0' + digits[i]);
  }
  if (!decimals) s += '.';
  return s;
}

// The text less one unit of its (decimals + extra)-th decimal.
std::string justbelow(std::string s, size_t extra) {
  s.append(extra, '0');
  size_t i = s.size() - 1;
  while (s[i] == '0' || s[i] == '.') {
    if (s[i] == '0') s[i] = '9';
    i--;
  }
  s[i]--;
  return s;
}

// Word k of an exponent's: its first, its last, then pseudo-random ones.
uint32_t sampleword(uint32_t exponent, int k, uint64_t& x) {
  x ^= x << 13;
  x ^= x >> 7;
  x ^= x << 17;
  uint32_t mantissa = k == 0 ? 0 : k == 1 ? 0x7ffffe : static_cast<uint32_t>(x) & 0x7ffffe;
  return exponent << 23 | mantissa;
}

// Words of every exponent, the denormals' included, and the text of the
// midpoint above each: exactly it (the even word), a hair above (the word
// above) and a hair below (the word). A hair is 10^-1000, far beyond a
// double's precision: reading the double nearest to the text and rounding
// that would give the even word all three times.
TEST(FloatRead, Midpoints) {
  uint64_t x = 7;
  for (uint32_t exponent = 0; exponent < 255; exponent++) {
    for (int k = 0; k < 4; k++) {
      uint32_t word = sampleword(exponent, k, x);
      uint32_t mantissa = word & 0x7ffffe;
      // the word as m 2^e with a 24-bit m, the midpoint as (2m + 2) 2^(e-1)
      // (the words are two units of m apart)
      uint64_t m = exponent ? (mantissa | 0x800000u) : mantissa;
      int e = exponent ? static_cast<int>(exponent) - 150 : -149;
      std::string mid = exactdecimal(2 * m + 2, e - 1);
      uint32_t even = word & 2 ? word + 2 : word;
      EXPECT_EQ(even, readbits(mid)) << mid;
      EXPECT_EQ(word + 2, readbits(mid + std::string(999, '0') + "1")) << mid;
      EXPECT_EQ(word, readbits(justbelow(mid, 1000))) << mid;
      if (k == 3) {
        EXPECT_EQ(even | 0x80000000u, readbits("-" + mid)) << mid;
      }
    }
  }
}

// What ftoa prints ("%f", six decimals) reads back as the same float from 8
// up, where the words are more than a millionth apart.
TEST(FloatRead, PrintedFloatsReadBack) {
  uint64_t x = 11;
  char text[64];
  for (uint32_t exponent = 130; exponent < 255; exponent++) {
    for (int k = 0; k < 8; k++) {
      uint32_t word = sampleword(exponent, k, x);
      snprintf(text, sizeof text, "%f", static_cast<double>(VALTOFLOAT(word)));
      EXPECT_EQ(word, readbits(text)) << text;
    }
  }
}

// Texts of a million digits: every byte is read once, and the digits far
// down still decide a tie.
TEST(FloatRead, LongTexts) {
  const std::string zeros(1000000, '0');
  EXPECT_EQ(0x7f800000u, readbits("1" + zeros));
  EXPECT_EQ(0x00000000u, readbits("0." + zeros + "1"));
  EXPECT_EQ(0x4b000000u, readbits("8388609." + zeros));
  EXPECT_EQ(0x4b000002u, readbits("8388609." + zeros + "1"));
  EXPECT_EQ(0x3f800000u, readbits("0." + std::string(1000000, '9')));
  EXPECT_EQ(0x3de38e38u, readbits("0." + std::string(1000000, '1') + "x"));  // 1/9
}

}  // namespace
