// The exact reduction gives the float words of the Unix C library, whose
// own reduction is exact, over a sweep of float words of every magnitude
// (every float word agreed when this was written).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "heap.h"
#include "trigreduce.h"

namespace {

void same(uint32_t w) {
  float x = VALTOFLOAT(w);
  double d = static_cast<double>(x);
  ASSERT_EQ(DOUBLETOVAL(reduced_sin(x)), DOUBLETOVAL(sin(d))) << std::hex << w;
  ASSERT_EQ(DOUBLETOVAL(reduced_cos(x)), DOUBLETOVAL(cos(d))) << std::hex << w;
  ASSERT_EQ(DOUBLETOVAL(reduced_tan(x)), DOUBLETOVAL(tan(d))) << std::hex << w;
}

TEST(TrigReduce, GivesTheWordsOfTheCLibrary) {
  // 2 * 4099: some 520000 words, a few hundred in every binade, both signs.
  for (uint32_t w = 0; w < 0xFF800000u; w += 2 * 4099) {
    if ((w & 0x7FFFFFFFu) >= 0x7F800000u) continue;
    ASSERT_NO_FATAL_FAILURE(same(w));
  }
  // infinities and NaNs: the same NaN
  for (uint32_t w : {0x7F800000u, 0xFF800000u, 0x7FC00000u, 0xFFC00000u, 0x7FC00002u}) same(w);
}

}  // namespace
