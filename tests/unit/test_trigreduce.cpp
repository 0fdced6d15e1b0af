// The exact argument reduction of sin, cos and tan: quadrants and
// remainders, and the float words of the three functions, against values
// computed with 600-bit pi and rounded to the nearest word. The same on
// every host: the C library sees only remainders of at most pi/4.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "heap.h"
#include "trigreduce.h"

namespace {

TEST(TrigReduce, QuadrantsRemaindersAndWords) {
  struct Case {
    uint32_t x;
    int q;
    double r;
    uint32_t sin, cos, tan;
    const char* what;
  };
  const Case cases[] = {
      {0x7149F2CAu, 3, -0.65808739123759874, 0xBF4A89B0u, 0xBF1C9222u, 0x3FA5943Au, "1e30"},
      {0xF149F2CAu, 1, 0.65808739123759874, 0x3F4A89B0u, 0xBF1C9222u, 0xBFA5943Au, "-1e30"},
      {0x7F7FFFFEu, 2, 0.6973639089760979, 0xBF24672Cu, 0xBF443BD2u, 0x3F56798Au, "the largest float"},
      {0x7E266666u, 0, -0.59909033342002993, 0xBF105B30u, 0x3F536AD6u, 0xBF2ECC20u, "1.3 * 2^125"},
      {0x53B146A6u, 3, -6.9163597105729012e-09, 0xBF800000u, 0xB1EDA4F2u, 0x4D09E302u,
       "1.52278899e12, the float nearest to a multiple of pi/2"},
      {0xD3B146A6u, 1, 6.9163597105729012e-09, 0x3F800000u, 0xB1EDA4F2u, 0xCD09E302u, "its negation"},
      {0x5A000000u, 3, -0.55684654978214987, 0xBF595336u, 0xBF074C8Cu, 0x3FCD99D8u, "2^53"},
      {0x4F000000u, 3, 0.24011692096224599, 0xBF78A7C8u, 0x3E738616u, 0xC082B280u, "2^31"},
      // where the digits of 2/pi that the product needs start to move
      {0x4C000002u, 0, -0.071123040539980337, 0xBD918986u, 0x3F7F5A50u, 0xBD91E7F6u, "33554440"},
      {0x4C000000u, 3, -0.21714140656549724, 0xBF79FD0Au, 0xBE5C9C0Eu, 0x40910BC2u, "2^25"},
      {0x4B800002u, 2, -0.035561520269990168, 0x3D11A11Au, 0xBF7FD690u, 0xBD11B8AEu, "16777220"},
      {0x4B800000u, 3, 0.67682746011469974, 0xBF47917Cu, 0x3F2056B4u, 0xBF9F5142u, "2^24"},
      {0x4B000002u, 3, -0.017780760134995084, 0xBF7FF5A4u, 0xBC91A6FEu, 0x4260F044u, "8388610"},
      {0x42C80000u, 0, -0.5309649148733836, 0xBF01A12Eu, 0x3F5CC0EEu, 0xBF1653A6u, "100"},
      {0x40C90FDAu, 0, -3.019915981956753e-07, 0xB4A22168u, 0x3F800000u, 0xB4A22168u, "2 pi"},
      {0x40490FDAu, 2, -1.5099579909783765e-07, 0x34222168u, 0xBF800000u, 0xB4222168u, "pi"},
      {0x3FA66666u, 1, -0.27079637447861243, 0x3F76ABC0u, 0x3E88F59Cu, 0x406688D6u, "1.3"},
      {0x3F490FDCu, 1, -0.78539808193710858, 0x3F3504F4u, 0x3F3504F2u, 0x3F800002u, "the float above pi/4"},
      // left as they are
      {0x3F490FDAu, 0, 0.78539812564849854, 0x3F3504F2u, 0x3F3504F4u, 0x3F7FFFFEu, "the float below pi/4"},
      {0x0DA24260u, 0, 1.0000000031710769e-30, 0x0DA24260u, 0x3F800000u, 0x0DA24260u, "1e-30"},
      {0x80000000u, 0, -0.0, 0x80000000u, 0x3F800000u, 0x80000000u, "-0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    float x = VALTOFLOAT(c.x);
    double r = 1.0;
    EXPECT_EQ(trig_reduce(x, &r), c.q);
    EXPECT_DOUBLE_EQ(r, c.r);
    EXPECT_EQ(std::signbit(r), std::signbit(c.r));
    EXPECT_EQ(DOUBLETOVAL(reduced_sin(x)), c.sin);
    EXPECT_EQ(DOUBLETOVAL(reduced_cos(x)), c.cos);
    EXPECT_EQ(DOUBLETOVAL(reduced_tan(x)), c.tan);
  }
}

TEST(TrigReduce, InfinitiesAndNaNsGiveNaN) {
  for (uint32_t w : {0x7F800000u, 0xFF800000u, 0x7FC00000u, 0xFFC00000u}) {
    float x = VALTOFLOAT(w);
    double r = 0.0;
    EXPECT_EQ(trig_reduce(x, &r), 0);
    EXPECT_TRUE(std::isnan(r));
    EXPECT_TRUE(std::isnan(reduced_sin(x)));
    EXPECT_TRUE(std::isnan(reduced_cos(x)));
    EXPECT_TRUE(std::isnan(reduced_tan(x)));
  }
}

}  // namespace
