// Character classes and number readers.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>

#include "lexhelpers.h"

namespace {

// Underscore counts as a letter, and a byte above 127 passed through signed char as a negative int
// falls in no class.
TEST(LexHelpers, CharacterClasses) {
  struct Case {
    int c, letter, num, hex, letnum;
  };
  const Case cases[] = {
      {'a', 1, 0, 1, 1}, {'Z', 1, 0, 0, 1}, {'_', 1, 0, 0, 1}, {'0', 0, 1, 1, 1}, {'9', 0, 1, 1, 1},
      {'F', 1, 0, 1, 1}, {'g', 1, 0, 0, 1}, {':', 0, 0, 0, 0}, {' ', 0, 0, 0, 0}, {0, 0, 0, 0, 0},
      {static_cast<signed char>(0xE9), 0, 0, 0, 0},
  };
  // Comparing with zero lets each helper answer any nonzero value for true.
  for (const Case& c : cases) {
    EXPECT_EQ(c.letter, isletter(c.c) != 0) << c.c;
    EXPECT_EQ(c.num, isnum(c.c) != 0) << c.c;
    EXPECT_EQ(c.hex, ishex(c.c) != 0) << c.c;
    EXPECT_EQ(c.letnum, isletnum(c.c) != 0) << c.c;
  }
}

TEST(LexHelpers, TextClasses) {
  struct Case {
    const char* s;
    int label, xmllabel, decimal, hexadecimal, isfl;
  };
  // An empty string passes both number tests but no label test. A label may not start with a
  // digit, and an xml label also allows a colon after its first character. A float needs digits
  // before its dot, has one dot at most, and takes no sign.
  const Case cases[] = {
      {"", 0, 0, 1, 1, 0},       {"_a1", 1, 1, 0, 0, 0},  {"a:b", 0, 1, 0, 0, 0},  {":a", 0, 0, 0, 0, 0},
      {"1a", 0, 0, 0, 1, 0},     {"a-b", 0, 0, 0, 0, 0},  {"123", 0, 0, 1, 1, 0},  {"12ab", 0, 0, 0, 1, 0},
      {"1.", 0, 0, 0, 0, 1},     {"1.5", 0, 0, 0, 0, 1},  {".5", 0, 0, 0, 0, 0},   {"1.2.3", 0, 0, 0, 0, 0},
      {"1a.5", 0, 0, 0, 0, 0},   {"-1.5", 0, 0, 0, 0, 0}, {"deadBEEF", 1, 1, 0, 1, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.label, islabel(c.s) != 0) << c.s;
    EXPECT_EQ(c.xmllabel, isxmllabel(c.s) != 0) << c.s;
    EXPECT_EQ(c.decimal, isdecimal(c.s) != 0) << c.s;
    EXPECT_EQ(c.hexadecimal, ishexadecimal(c.s) != 0) << c.s;
    EXPECT_EQ(c.isfl, isfloat(c.s) != 0) << c.s;
  }
}

// ctoh keeps only the low four bits, so 0x1f and -1 both give 'f'; htoc answers 0 for anything
// that is not a hex digit in either case.
TEST(LexHelpers, HexDigits) {
  EXPECT_EQ('0', ctoh(0));
  EXPECT_EQ('a', ctoh(10));
  EXPECT_EQ('f', ctoh(0x1f));
  EXPECT_EQ('f', ctoh(-1));
  EXPECT_EQ(9, htoc('9'));
  EXPECT_EQ(10, htoc('a'));
  EXPECT_EQ(15, htoc('F'));
  EXPECT_EQ(0, htoc('g'));
  EXPECT_EQ(0, htoc(-23));
}

TEST(LexHelpers, Integers) {
  struct Case {
    const char* s;
    int atoi, htoi;
  };
  // Both readers stop at the first character they cannot use and wrap modulo 2^32: 2147483648
  // becomes INT_MIN, and hex 100000001 keeps its low 32 bits, 1. Only nyd_atoi reads a leading
  // minus, and neither takes a plus.
  const Case cases[] = {
      {"123abc", 123, 0x123abc},
      {"-45", -45, 0},
      {"", 0, 0},
      {"-", 0, 0},
      {"+5", 0, 0},
      {"2147483648", INT_MIN, 0x47483648},
      {"4294967297", 1, 0x94967297 - 0x100000000LL},
      {"0x10", 0, 0},
      {"FFx", 0, 255},
      {"100000001", 100000001, 1},
      {"7fffffff", 7, INT_MAX},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.atoi, nyd_atoi(c.s)) << c.s;
    EXPECT_EQ(c.htoi, nyd_htoi(c.s)) << c.s;
  }
}

TEST(LexHelpers, DecimalLiteralsHoldTheIntOrAreRefused) {
  struct Case {
    const char* digits;
    int negative, fits, value;
  };
  // Accepted values run from -1073741824 to 1073741823, so 1073741824 fits only when negative;
  // leading zeros do not count against the limit.
  const Case cases[] = {
      {"0", 0, 1, 0},
      {"0", 1, 1, 0},
      {"1073741823", 0, 1, 1073741823},
      {"1073741824", 0, 0, 0},
      {"1073741824", 1, 1, -1073741824},
      {"1073741825", 1, 0, 0},
      {"2147483648", 0, 0, 0},
      {"2147483648", 1, 0, 0},
      {"3000000000", 0, 0, 0},
      {"4294967296", 0, 0, 0},  // would wrap to 0
      {"4294967297", 1, 0, 0},
      {"99999999999999999999999999", 0, 0, 0},
      {"00000000000000001073741823", 0, 1, 1073741823},
      {"00000000000000001073741824", 1, 1, -1073741824},
      {"01073741824", 0, 0, 0},
      {"12a", 0, 0, 0},
  };
  for (const Case& c : cases) {
    // The sentinel shows that a refused literal leaves *value untouched.
    int value = 12345;
    EXPECT_EQ(c.fits ? 0 : -1, nyd_decimal_literal(c.digits, c.negative, &value)) << c.digits << " " << c.negative;
    EXPECT_EQ(c.fits ? c.value : 12345, value) << c.digits << " " << c.negative;
  }
}

}  // namespace
