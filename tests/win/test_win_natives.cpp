// Core natives whose answers are the Windows build's own: the C runtime's
// 15-bit rand, time_ms from GetTickCount, regsuffix.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "native_fixture.h"

using WinNatives = NativeTest;

TEST_F(WinNatives, RandHasFifteenBits) {
  int top = 0;
  for (int i = 0; i < 200; i++) {
    int v = VALTOINT(callnative("rand"));
    m->drop(1);
    ASSERT_GE(v, 0);
    ASSERT_LT(v, 32768);
    top |= v;
  }
  EXPECT_GT(top, 16383);  // the 15th bit does turn up
}

TEST_F(WinNatives, TimeMsCountsFromTheSystemStart) {
  uint32_t before = GetTickCount();
  int ms = VALTOINT(callnative("time_ms"));
  uint32_t after = GetTickCount();
  int lo = static_cast<int>(before << 1) >> 1, hi = static_cast<int>(after << 1) >> 1;
  if (lo <= hi) {  // no wrap of the 31-bit int in between
    EXPECT_GE(ms, lo);
    EXPECT_LE(ms, hi);
  }
}

TEST_F(WinNatives, RegsuffixWritesOrRefuses) {
  EXPECT_EQ(INTTOVAL(0), callnative("regsuffix", {string("nydnat")}));
  m->drop(1);
  EXPECT_EQ(NIL, callnative("regsuffix", {NIL}));
  m->drop(1);
  EXPECT_EQ(NIL, callnative("regsuffix", {string(std::string(600, 'x'))}));
}
