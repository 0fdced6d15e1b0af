// The Bignum natives as the interpreter calls them: values are external
// blocks, nil arguments give nil, the arguments are left unchanged.
#include <string>

#include "bignum.h"
#include "native_fixture.h"

namespace {

// Calls go through callnative with the interpreter's word values. big turns decimal text into a
// bignum block; dec turns one back into text, so each expectation compares plain strings.
class StdlibBignumTest : public NativeTest {
 protected:
  uint32_t big(const char* text) { return callnative("bigFromDec", {string(text)}); }
  // A nil word comes back as the text "nil" without calling bigToDec, so a nil result shows up
  // readably in a failed expectation. Otherwise one stack slot is dropped after the conversion.
  std::string dec(uint32_t w) {
    if (w == NIL) return "nil";
    std::string s = str(callnative("bigToDec", {w}));
    m->drop(1);
    return s;
  }
};

// With a = -7 and b = 2 the quotient is -4 and the remainder 1, so -4 * 2 + 1 gives back -7, and
// the remainder is never negative here.
TEST_F(StdlibBignumTest, Arithmetic) {
  uint32_t a = big("-7"), b = big("2");
  struct Case {
    const char* name;
    const char* want;
  } cases[] = {{"bigAdd", "-5"}, {"bigSub", "-9"}, {"bigMul", "-14"}, {"bigDiv", "-4"}, {"bigMod", "1"}, {"bigPgcd", "1"}};
  for (const Case& c : cases) EXPECT_EQ(c.want, dec(callnative(c.name, {a, b}))) << c.name;
  EXPECT_EQ("-7", dec(a));  // arguments unchanged
  // bigCmp gives an int: -1 when the first is smaller, and 0 for equal values. The second check
  // shows that "-0" parses to the same value as bigFromInt of 0.
  EXPECT_EQ(I(-1), callnative("bigCmp", {a, b}));
  EXPECT_EQ(I(0), callnative("bigCmp", {big("-0"), callnative("bigFromInt", {I(0)})}));
  EXPECT_EQ("7", dec(callnative("bigAbs", {a})));
  EXPECT_EQ("7", dec(callnative("bigNeg", {a})));
  // Shifting -7 right gives -3, not -4: the magnitude 7 is shifted to 3 and the sign is kept.
  EXPECT_EQ("-3", dec(callnative("bigShr", {a})));
  EXPECT_EQ("-14", dec(callnative("bigShl", {a})));
  // 3 * 5 = 15 = 2 * 7 + 1, so 5 is the inverse of 3 modulo 7.
  EXPECT_EQ("5", dec(callnative("bigInv", {big("3"), big("7")})));
  // 123 * 456 = 56088, and 56088 mod 1000 leaves 88.
  EXPECT_EQ("88", dec(callnative("bigMuln", {big("123"), big("456"), big("1000")})));
  EXPECT_EQ("445", dec(callnative("bigExpn", {big("4"), big("13"), big("497")})));
  // 65536 is 2^16, a one followed by sixteen zeros, so it takes 17 bits.
  EXPECT_EQ(I(17), callnative("bigNbits", {big("65536")}));
}

TEST_F(StdlibBignumTest, Conversions) {
  EXPECT_EQ(I(40000), callnative("bigToInt", {callnative("bigFromInt", {I(40000)})}));
  EXPECT_EQ(I(-70000), callnative("bigToInt", {callnative("bigFromInt", {I(-70000)})}));
  // bigToBin writes the given number of bytes. -1 comes out as all ones, and 65536 keeps only its
  // two low bytes, both zero.
  EXPECT_EQ("\xFF\xFF\xFF", str(callnative("bigToBin", {big("-1"), I(3)})));
  EXPECT_EQ(std::string(2, '\0'), str(callnative("bigToBin", {big("65536"), I(2)})));
  // A width of 0, nil or a negative number gives an empty string, not nil.
  for (uint32_t n : {I(0), NIL, I(-4)}) EXPECT_EQ("", str(callnative("bigToBin", {big("5"), n})));
  // A second argument of 1 reads the bytes as signed, so FF FF FF is -1. With nil they are
  // unsigned: 2^24 - 1 = 16777215.
  EXPECT_EQ("-1", dec(callnative("bigFromBin", {string("\xFF\xFF\xFF"), I(1)})));
  EXPECT_EQ("16777215", dec(callnative("bigFromBin", {string("\xFF\xFF\xFF"), NIL})));
  // Parsing keeps the sign and the leading digits and stops at the first non-digit.
  EXPECT_EQ("-123", dec(big("-000123abc")));
  // Seeding rand makes the random bignum repeatable between runs.
  srand(2);
  EXPECT_EQ(I(20), callnative("bigNbits", {callnative("bigRand", {I(20), I(1)})}));
  EXPECT_EQ("0", dec(callnative("bigRand", {NIL, I(1)})));
  EXPECT_EQ("3", dec(callnative("bigPrimal", {I(2), NIL})));
}

// A size past what a round of the test can hold, or more rounds than the
// bound, is refused at once with a warning (the size's alone when both are
// past); below them the search gives a prime of exactly that size (checked
// by Fermat's test to base 2, which the search does not use).
TEST_F(StdlibBignumTest, PrimalSizes) {
  std::string out = messages(2, [&] {
    // Each refused call adds one warning line, so these four calls and the one below give the five
    // lines checked next.
    for (int bits : {BIGNUM_MAXPRIMEBITS + 1, MAX_LENGTH}) EXPECT_EQ(NIL, callnative("bigPrimal", {I(bits), I(3)}));
    for (int rounds : {BIGNUM_MAXPRIMEROUNDS + 1, MAX_LENGTH}) EXPECT_EQ(NIL, callnative("bigPrimal", {I(64), I(rounds)}));
    // With both the size and the rounds past their bounds, only the size warning is printed: the
    // fifth line.
    EXPECT_EQ(NIL, callnative("bigPrimal", {I(MAX_LENGTH), I(MAX_LENGTH)}));
  });
  // Pinning the bounds keeps the expected warning text in step with the constants.
  EXPECT_EQ(113025440, BIGNUM_MAXPRIMEBITS);
  EXPECT_EQ(1000, BIGNUM_MAXPRIMEROUNDS);
  EXPECT_EQ(
      "bigPrimal : more than 113025440 bits refused\n"
      "bigPrimal : more than 113025440 bits refused\n"
      "bigPrimal : more than 1000 rounds refused\n"
      "bigPrimal : more than 1000 rounds refused\n"
      "bigPrimal : more than 113025440 bits refused\n",
      out);
  // Exactly BIGNUM_MAXPRIMEROUNDS rounds is still accepted.
  EXPECT_EQ("3", dec(callnative("bigPrimal", {I(2), I(1000)})));
  srand(5);
  uint32_t p = callnative("bigPrimal", {I(300), I(4)});
  EXPECT_EQ(I(300), callnative("bigNbits", {p}));
  m->drop(1);
  uint32_t pm1 = callnative("bigSub", {p, big("1")});
  // Fermat's test: for a prime p, 2^(p-1) mod p is 1.
  EXPECT_EQ("1", dec(callnative("bigExpn", {big("2"), pm1, p})));
  // A size of nil, 0, a negative number or 2 all fall back to the smallest result, 3, even with -1
  // rounds.
  for (uint32_t bits : {NIL, I(0), I(-7), I(2)}) EXPECT_EQ("3", dec(callnative("bigPrimal", {bits, I(-1)})));
}

TEST_F(StdlibBignumTest, NilArgumentsGiveNil) {
  uint32_t x = big("12");
  const char* one[] = {"bigFromInt", "bigFromDec", "bigToInt", "bigToDec", "bigNbits", "bigNeg", "bigAbs", "bigShr", "bigShl"};
  for (const char* name : one) EXPECT_EQ(NIL, callnative(name, {NIL})) << name;
  const char* two[] = {"bigAdd", "bigSub", "bigMul", "bigDiv", "bigCmp", "bigMod", "bigInv", "bigPgcd"};
  for (const char* name : two) {
    EXPECT_EQ(NIL, callnative(name, {NIL, x})) << name;
    EXPECT_EQ(NIL, callnative(name, {x, NIL})) << name;
  }
  for (const char* name : {"bigMuln", "bigExpn"}) {
    EXPECT_EQ(NIL, callnative(name, {x, x, NIL})) << name;
    EXPECT_EQ(NIL, callnative(name, {NIL, x, x})) << name;
  }
  EXPECT_EQ(NIL, callnative("bigFromBin", {NIL, I(1)}));
  EXPECT_EQ(NIL, callnative("bigToBin", {NIL, I(1)}));
}

// While bignum_failafter is 0, both the product and the decimal conversion give nil. Setting it
// back to -1 lets the same product succeed.
TEST_F(StdlibBignumTest, AllocationFailureGivesNil) {
  uint32_t x = big("123456789123456789");
  bignum_failafter = 0;
  EXPECT_EQ(NIL, callnative("bigMul", {x, x}));
  EXPECT_EQ(NIL, callnative("bigToDec", {x}));
  bignum_failafter = -1;
  EXPECT_EQ("15241578780673678515622620750190521", dec(callnative("bigMul", {x, x})));
}

TEST_F(StdlibBignumTest, ForgetTrace) {
  // The trace text is expected once the dropped bignum has gone through two full collections.
  std::string out = messages(4, [&] {
    callnative("bigFromInt", {I(5)});
    m->drop(1);
    m->fullGC();
    m->fullGC();
  });
  EXPECT_NE(std::string::npos, out.find("Forget bignum ")) << out;
}

}  // namespace
