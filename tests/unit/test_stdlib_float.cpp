// Float natives and the FFT, called as the interpreter calls them; results
// are compared bit for bit.
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "native_fixture.h"
#include "stdlib_native.h"

namespace {

class StdlibFloatTest : public NativeTest {
 protected:
  static uint32_t W(uint32_t bits) { return bits; }
  // A new table of floats, left on the stack.
  uint32_t floats(const std::vector<float>& v) {
    for (float f : v) EXPECT_EQ(0, m->push(F(f)));
    EXPECT_EQ(0, m->deftab(static_cast<int>(v.size())));
    return m->get(0);
  }
  // Walks TABLEN entries of the table and turns each word back into a float with NATFLOAT, so
  // whole arrays can be compared as vectors.
  static std::vector<float> read(uint32_t tab) {
    std::vector<float> out;
    for (uint32_t i = 0; i < TABLEN(VALTOPNT(tab)); i++) out.push_back(NATFLOAT(TABGET(VALTOPNT(tab), i)));
    return out;
  }
  // The size check is an ASSERT, so a length mismatch ends the helper before any element is read;
  // each element failure names its index.
  static void near(const std::vector<float>& want, const std::vector<float>& got, float tol) {
    ASSERT_EQ(want.size(), got.size());
    for (size_t i = 0; i < want.size(); i++) EXPECT_NEAR(want[i], got[i], tol) << "index " << i;
  }
};

const float NaN = std::nanf("");

// Each row passes one argument and compares the returned word exactly. For itof of 16777217 the
// float keeps 24 significant bits, so the nearest float is 16777216. Rows show that ftoi gives 0
// for out-of-range or NaN input, while int gives -2147483648.0 for those inputs.
TEST_F(StdlibFloatTest, ConversionsAreExactAndCheckRangeAndNil) {
  struct Case {
    const char* name;
    uint32_t arg, want;
  } cases[] = {
      {"itof", I(16777217), F(16777216.0f)},
      {"itof", NIL, NIL},
      {"ftoi", F(-2.7f), I(-2)},
      {"ftoi", F(1e10f), I(0)},
      {"ftoi", F(-1e10f), I(0)},
      {"ftoi", F(NaN), I(0)},
      {"ftoi", F(-2147483648.0f), I(INT32_MIN)},
      {"ftoi", F(1073741824.0f), I(1073741824)},  // wraps like every int result
      {"ftoi", NIL, NIL},
      {"int", F(-2.7f), F(-2.0f)},
      {"int", F(1e10f), F(-2147483648.0f)},
      {"int", F(2147483648.0f), F(-2147483648.0f)},
      {"int", F(NaN), F(-2147483648.0f)},
      {"int", F(-INFINITY), F(-2147483648.0f)},
      {"absf", F(-0.0f), W(0x80000000u)},
      {"absf", F(-3.5f), F(3.5f)},
      {"absf", F(NaN), F(NaN)},
      {"floor", F(-2.5f), F(-3.0f)},
      {"sqr", F(3.0f), F(9.0f)},
      {"sqrt", F(2.0f), F(1.41421354f)},
      {"cos", NIL, F(1.0f)},  // nil reads as the smallest denormal
      {"exp", NIL, F(1.0f)},
      {"ln", F(0.0f), F(-INFINITY)},
      {"log", F(1000.0f), F(3.0f)},
  };
  for (const Case& c : cases) {
    // callnative leaves its result on the stack, so the drop after each row keeps the depth from
    // growing across rows.
    uint32_t got = callnative(c.name, {c.arg});
    EXPECT_EQ(c.want, got) << c.name << " of 0x" << std::hex << c.arg;
    m->drop(1);
  }
  // pi and e take no argument and are checked against exact words.
  EXPECT_EQ(W(0x40490FDAu), callnative("pi"));
  EXPECT_EQ(W(0x402DF854u), callnative("e"));
}

// The minf and maxf rows pin ties and NaN to the first operand, so the sign of zero and a NaN pass
// through as given.
TEST_F(StdlibFloatTest, TwoArgumentNatives) {
  struct Case {
    const char* name;
    uint32_t a, b, want;
  } cases[] = {
      {"minf", F(0.0f), F(-0.0f), F(0.0f)},  // equal: the first
      {"maxf", F(-0.0f), F(0.0f), F(-0.0f)},
      {"minf", F(2.0f), F(1.0f), F(1.0f)},
      {"maxf", F(1.0f), F(2.0f), F(2.0f)},
      {"minf", F(NaN), F(1.0f), F(NaN)},  // unordered: the first
      {"maxf", F(1.0f), F(NaN), F(1.0f)},
      {"pow", F(2.0f), F(10.0f), F(1024.0f)},
      {"atan2", F(1.0f), F(0.0f), 0x3FC90FDAu},  // pi/2: the nearest word, half of pi's
      {"sqrtn", F(8.0f), I(3), F(2.0f)},
      {"sqrtn", F(2.0f), I(0), F(INFINITY)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.want, callnative(c.name, {c.a, c.b})) << c.name;
    m->drop(1);
  }
}

TEST_F(StdlibFloatTest, TextConversions) {
  EXPECT_EQ("1.500000", str(callnative("ftoa", {F(1.5f)})));
  // the longest text: every digit of the largest float a word holds (the
  // largest single itself rounds up to infinity)
  const float big = nextafterf(FLT_MAX, 0.0f);
  // For big the integer part has 39 digits, and ftoa adds a point and six decimals, giving 46
  // characters, or 47 with the minus sign; strtod must read back the exact value.
  for (float f : {big, -big}) {
    std::string s = str(callnative("ftoa", {F(f)}));
    EXPECT_EQ(f < 0 ? 47u : 46u, s.size());
    EXPECT_EQ(static_cast<double>(NATFLOAT(F(f))), strtod(s.c_str(), nullptr));
  }
  EXPECT_EQ(NIL, callnative("ftoa", {NIL}));
  // atof reads the leading number and stops at the first character it cannot use; the "1e3" row
  // gives 1.0, so the exponent is not read.
  EXPECT_EQ(F(12.5f), callnative("atof", {string("12.5abc")}));
  EXPECT_EQ(F(1.0f), callnative("atof", {string("1e3")}));
  EXPECT_EQ(F(-0.25f), callnative("atof", {string("-.25")}));
  // a sign with no digit is no number: positive zero; "-0" keeps its sign
  for (const char* s : {"-", "-.", "-abc", "--1", "-inf"}) EXPECT_EQ(F(0.0f), callnative("atof", {string(s)})) << s;
  for (const char* s : {"-0", "-0.0", "-.0"}) EXPECT_EQ(F(-0.0f), callnative("atof", {string(s)})) << s;
  EXPECT_EQ(NIL, callnative("atof", {NIL}));
}

// The argument order is output real, output imaginary, input real, input imaginary, and the call
// returns the output real table. The outputs start at 9 so every written element shows. An impulse
// at 0 gives ones, unscaled.
TEST_F(StdlibFloatTest, FftOfImpulses) {
  uint32_t reout = floats({9, 9, 9, 9}), imout = floats({9, 9, 9, 9});
  uint32_t rein = floats({1, 0, 0, 0}), imin = floats({0, 0, 0, 0});
  EXPECT_EQ(reout, callnative("fft", {reout, imout, rein, imin}));
  EXPECT_EQ(std::vector<float>({1, 1, 1, 1}), read(reout));
  EXPECT_EQ(std::vector<float>({0, 0, 0, 0}), read(imout));
  // the positive exponent: the shifted impulse turns counterclockwise
  uint32_t shifted = floats({0, 1, 0, 0});
  callnative("fft", {reout, imout, shifted, imin});
  near({1, 0, -1, 0}, read(reout), 1e-6f);
  near({0, 1, 0, -1}, read(imout), 1e-6f);
  // Here the outputs are also the inputs, so the inverse runs in place. It gives back the unit
  // impulse, so it scales by 1/n where the forward transform does not.
  callnative("fftinv", {reout, imout, reout, imout});
  near({0, 1, 0, 0}, read(reout), 1e-6f);
  near({0, 0, 0, 0}, read(imout), 1e-6f);
  // one element: a copy
  uint32_t a = floats({5}), b = floats({6});
  callnative("fft", {a, b, floats({2.5f}), floats({-1})});
  EXPECT_EQ(std::vector<float>({2.5f}), read(a));
  EXPECT_EQ(std::vector<float>({-1}), read(b));
}

// Length 3 is refused even when all four lengths agree, while lengths 1 and 4 are accepted.
// Mismatched lengths, empty tables and nil are refused too. Each refusal returns nil and leaves
// the tables unchanged.
TEST_F(StdlibFloatTest, FftRefusesUnusableArraysAndWritesNothing) {
  uint32_t three = floats({7, 7, 7}), four = floats({7, 7, 7, 7}), empty = floats({});
  struct Case {
    uint32_t a, b, c, d;
  } cases[] = {
      {three, three, three, three}, {four, four, four, three}, {four, three, four, four},
      {empty, empty, empty, empty}, {NIL, four, four, four},   {four, four, four, NIL},
  };
  for (const char* name : {"fft", "fftinv"}) {
    for (const Case& c : cases) {
      EXPECT_EQ(NIL, callnative(name, {c.a, c.b, c.c, c.d})) << name;
      m->drop(1);
    }
  }
  EXPECT_EQ(std::vector<float>({7, 7, 7}), read(three));
  EXPECT_EQ(std::vector<float>({7, 7, 7, 7}), read(four));
}

TEST_F(StdlibFloatTest, FftRoundTripInPlace) {
  const int n = 64;
  // The fixed seed makes the data the same on every run: values from -10.00 to 10.00 in steps of
  // 0.01.
  srand(3);
  std::vector<float> re(n), im(n);
  for (int i = 0; i < n; i++) {
    re[i] = static_cast<float>(rand() % 2001 - 1000) / 100.0f;
    im[i] = static_cast<float>(rand() % 2001 - 1000) / 100.0f;
  }
  uint32_t r = floats(re), j = floats(im);
  callnative("fft", {r, j, r, j});
  // the mean of the inputs lands in element 0
  float sum = 0;
  for (float x : re) sum += x;
  // Element 0 is compared with the plain sum of the real inputs, with 1e-3 slack for rounding over
  // 64 terms.
  EXPECT_NEAR(sum, read(r)[0], 1e-3f);
  callnative("fftinv", {r, j, r, j});
  near(re, read(r), 1e-4f);
  near(im, read(j), 1e-4f);
}

// Each output element is the magnitude of its complex pair, so 3,4 gives 5 and -5,12 gives 13. An
// output of the wrong length or a nil input gives nil.
TEST_F(StdlibFloatTest, Module) {
  uint32_t out = floats({0, 0}), re = floats({3, -5}), im = floats({4, 12});
  EXPECT_EQ(out, callnative("module", {out, re, im}));
  EXPECT_EQ(std::vector<float>({5, 13}), read(out));
  EXPECT_EQ(NIL, callnative("module", {floats({0}), re, im}));
  EXPECT_EQ(NIL, callnative("module", {out, re, NIL}));
}

}  // namespace
