// The rounding of a single to a float value word: nearest on the 23-bit
// grid of a word, ties to even.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "fpenv.h"
#include "heap.h"

namespace {

uint32_t bitsof(float f) {
  uint32_t b;
  memcpy(&b, &f, sizeof b);
  return b;
}

TEST(FloatWord, RoundsToNearestTiesToEven) {
  struct Case {
    uint32_t bits, word;
    const char* what;
  };
  const Case cases[] = {
      {bitsof(16777215.0f), bitsof(16777216.0f), "16777215 rounds up"},
      {bitsof(8388609.0f), bitsof(8388608.0f), "8388609 rounds down"},
      {bitsof(8388611.0f), bitsof(8388612.0f), "8388611 rounds up"},
      {0x3F800003u, 0x3F800004u, "bit 1 set: up"},
      {0x3F800005u, 0x3F800004u, "bit 1 clear: down"},
      {0x3F800006u, 0x3F800006u, "bit 0 clear: unchanged"},
      {0x3FFFFFFFu, 0x40000000u, "carry into the exponent"},
      {0x7F7FFFFFu, 0x7F800000u, "largest finite single: infinity"},
      {0x7F7FFFFDu, 0x7F7FFFFCu, "below it: down"},
      {0x7F7FFFFEu, 0x7F7FFFFEu, "largest finite word"},
      {bitsof(-16777215.0f), bitsof(-16777216.0f), "negative up in magnitude"},
      {bitsof(-8388609.0f), bitsof(-8388608.0f), "negative down in magnitude"},
      {0xFF7FFFFFu, 0xFF800000u, "most negative finite single: -infinity"},
      {0x00000001u, 0x00000000u, "smallest denormal: 0"},
      {0x00000003u, 0x00000004u, "denormal up"},
      {0x80000005u, 0x80000004u, "negative denormal down"},
      {0x007FFFFFu, 0x00800000u, "largest denormal: smallest normal"},
      {0x00000000u, 0x00000000u, "0"},
      {0x80000000u, 0x80000000u, "-0"},
      {0x7F800000u, 0x7F800000u, "infinity"},
      {0xFF800000u, 0xFF800000u, "-infinity"},
      {0x7FC00000u, 0x7FC00000u, "quiet NaN"},
      {0xFFC00000u, 0xFFC00000u, "negative quiet NaN"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.word, FLOATBITSTOVAL(c.bits)) << c.what;
    EXPECT_EQ(c.word, FLOATROUND(c.bits)) << c.what << " (the instructions' rounding)";
    float f;
    memcpy(&f, &c.bits, sizeof f);
    EXPECT_EQ(c.word, FLOATTOVAL(f)) << c.what;
  }
}

TEST(FloatWord, NaNsStayNaNs) {
  // all-ones mantissas would carry into the sign, a lone bit 0 would leave
  // infinity
  for (uint32_t bits : {0x7FFFFFFFu, 0xFFFFFFFFu, 0x7F800001u, 0xFF800001u, 0x7F800003u, 0x7FBFFFFFu}) {
    uint32_t w = FLOATBITSTOVAL(bits);
    EXPECT_TRUE(std::isnan(VALTOFLOAT(w))) << std::hex << bits;
    EXPECT_EQ(0u, w & 1u) << std::hex << bits;
    EXPECT_EQ(bits & 0x80000000u, w & 0x80000000u) << std::hex << bits;
  }
}

TEST(FloatWord, OddSinglesGoToTheEvenNeighbour) {
  // A word is its own rounding; a single with bit 0 set lies halfway
  // between the words just below and just above it in magnitude, and goes
  // to the one whose bit 1 is clear. Across exponents, signs and denormals.
  for (uint32_t start : {0x00000000u, 0x3F7FF000u, 0xBF7FF000u, 0x4B7FF000u}) {
    for (uint32_t bits = start; bits < start + 8192; bits++) {
      uint32_t w = FLOATBITSTOVAL(bits);
      EXPECT_EQ(w, FLOATROUND(bits)) << std::hex << bits;
      if (!(bits & 1u)) {
        EXPECT_EQ(bits, w);
        continue;
      }
      uint32_t below = bits - 1, above = bits + 1;
      EXPECT_TRUE(w == below || w == above) << std::hex << bits;
      EXPECT_EQ(0u, w & 2u) << std::hex << bits;
      double x = VALTOFLOAT(bits);
      EXPECT_EQ(x - VALTOFLOAT(below), VALTOFLOAT(above) - x) << std::hex << bits;  // halfway
    }
  }
}

TEST(FloatWord, DoublesRoundOnceToTheNearestWord) {
  fpenv_ieee();  // as the VM runs: a fast-math library loaded here flushes subnormals
  struct Case {
    double d;
    uint32_t word;
    const char* what;
  };
  const Case cases[] = {
      {acos(-1.0), 0x40490FDAu, "pi: the single 0x40490FDB lies halfway, pi is below it"},
      {exp(1.0), 0x402DF854u, "e"},
      {33554437.0, bitsof(33554440.0f), "nearer above: the single (33554436) alone would give 33554432"},
      {-33554437.0, bitsof(-33554440.0f), "negative"},
      {33554435.0, bitsof(33554432.0f), "nearer below"},
      {16777215.0, bitsof(16777216.0f), "exact tie: to even"},
      {8388609.0, bitsof(8388608.0f), "exact tie: to even"},
      {static_cast<double>(FLT_MAX), 0x7F800000u, "the largest single: infinity"},
      {static_cast<double>(FLT_MAX) - 1e31, 0x7F7FFFFEu, "just below it: the largest word"},
      {1e39, 0x7F800000u, "beyond: infinity"},
      {-1e39, 0xFF800000u, "beyond: -infinity"},
      {3e-45, 0x00000002u, "denormal, nearer above"},
      {1e-46, 0x00000000u, "below every denormal"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.word, DOUBLETOVAL(c.d)) << c.what;
  EXPECT_TRUE(std::isnan(VALTOFLOAT(DOUBLETOVAL(NAN))));
  EXPECT_EQ(0x7F800000u, DOUBLETOVAL(INFINITY));
}

TEST(FloatWord, DoublesGoToTheNearerNeighbour) {
  fpenv_ieee();
  // Between two neighbouring words a and b, every double goes to the
  // nearer one.
  for (uint32_t a : {0x3F800000u, 0x3F7FFFFEu, 0xC2C80010u, 0x4B800000u, 0x00000010u}) {
    uint32_t b = a + 2;
    double x = VALTOFLOAT(a), y = VALTOFLOAT(b);
    for (int k = 1; k < 64; k++) {
      double d = x + (y - x) * k / 64;
      uint32_t want = k < 32 ? a : k > 32 ? b : (a & 2u ? b : a);
      EXPECT_EQ(want, DOUBLETOVAL(d)) << std::hex << a << " " << std::dec << k;
    }
  }
}

}  // namespace
