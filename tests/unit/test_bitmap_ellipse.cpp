// Ellipses: a box one row high is outlined by its filled row; taller boxes
// keep the pixels they painted before that, whole or clipped.
#include <cstdint>

#include "bitmap_helpers.h"

namespace {

using Ellipse = BitmapTest;

void draw(Nydbitmap* b, bool filled, int x, int y, int w, int h, int c) {
  if (filled)
    b->drawcirclef(x, y, w, h, c);
  else
    b->drawcircle(x, y, w, h, c);
}

TEST_F(Ellipse, OneRowOrColumnIsWhollyOutline) {
  // N x 1 and 1 x N: every pixel of the box, outline as filled.
  for (int n = 1; n <= 30; n++)
    for (bool wide : {true, false}) {
      int w = wide ? n : 1, h = wide ? 1 : n;
      auto outline = make(32, 32), filled = make(32, 32);
      outline->drawcircle(1, 1, w, h, 1);
      filled->drawcirclef(1, 1, w, h, 1);
      EXPECT_EQ(rect(1, 1, w, h), painted(outline.get())) << w << "x" << h;
      EXPECT_EQ(rect(1, 1, w, h), painted(filled.get())) << w << "x" << h;
    }
  // The row is sampled at its centre, short of the ellipse's widest
  // point: from 291 pixels on it misses the box's right end, from 324 its
  // left end too. The outline still is the filled row.
  for (int w : {290, 291, 323, 324, 1000, 100000}) {
    auto outline = make(400, 1), filled = make(400, 1);
    outline->drawcircle(0, 0, w, 1, 1);
    filled->drawcirclef(0, 0, w, 1, 1);
    EXPECT_EQ(painted(filled.get()), painted(outline.get())) << w;
    EXPECT_EQ(w < 324 ? 1 : 0, colour(outline.get(), 0, 0)) << w;
    if (w < 400) {
      EXPECT_EQ(w < 291 ? 1 : 0, colour(outline.get(), w - 1, 0)) << w;
    }
  }
}

TEST_F(Ellipse, TallerBoxesKeepTheirPixels) {
  // Per height h = 2 to 40: the outlines, then the filled ellipses, of
  // widths 1 to 40 at (1, 1) in a 42 x 42 bitmap, as painted before the
  // one-row outline was mended.
  static const uint32_t before[39] = {
      0xb041e600, 0xd194b959, 0xc4542a09, 0xf09b118f, 0xd354173a, 0x4df3c713, 0x88f8b910, 0xbbada969,
      0x7b5c7b66, 0x2bf99a62, 0x788abef6, 0x267f7b18, 0x7e2b0bd3, 0x496c3845, 0xe5e6effb, 0xe0c0d392,
      0xdb5f48a1, 0x8a4da1b0, 0x45edd6db, 0x7bc6722b, 0x5a1f1357, 0xe36f5f79, 0x397bd3a1, 0x19862329,
      0xeffafdbb, 0x6264edb8, 0xd2676de9, 0xf22933ed, 0x5a864c29, 0x3c4e38c7, 0x77907edb, 0x4b96d24b,
      0xc9572b9d, 0x33fd6fd3, 0xfe7861d8, 0x52795e41, 0x4afaa337, 0x82e2d554, 0x5e46d1f5,
  };
  for (int h = 2; h <= 40; h++) {
    uint32_t sum = 2166136261u;
    for (bool filled : {false, true})
      for (int w = 1; w <= 40; w++) {
        auto b = make(42, 42);
        draw(b.get(), filled, 1, 1, w, h, 1);
        sum = paintsum(b.get(), sum);
      }
    EXPECT_EQ(before[h - 2], sum) << "h " << h;
  }
  // Wide and tall boxes, around the widths where the rows stop reaching
  // the box's sides.
  uint32_t sum = 2166136261u;
  for (bool filled : {false, true})
    for (int w : {16, 17, 66, 67, 75, 153, 154, 171, 290, 291, 324, 325})
      for (int h : {2, 3, 4, 6, 8, 16, 17, 100, 325}) {
        auto b = make(327, 327);
        draw(b.get(), filled, 1, 1, w, h, 1);
        sum = paintsum(b.get(), sum);
      }
  EXPECT_EQ(0x05ca6bdeu, sum);
}

TEST_F(Ellipse, ClippedAsWhole) {
  // Boxes across every edge of a 12 x 9 bitmap paint there what they
  // paint in the same window of a bitmap large enough to hold them. Each
  // drawing is wiped by drawing it again in black.
  const int W = 12, H = 9, M = 40;
  auto small = make(W, H), large = make(W + 2 * M, H + 2 * M);
  for (bool filled : {false, true})
    for (int w : {1, 2, 3, 5, 8, 13, 20, 31})
      for (int h : {1, 2, 3, 4, 5, 8, 13, 20})
        for (int x : {-w - 1, -w + 1, -w / 2, 0, W - w / 2 - 1, W - 1})
          for (int y : {-h - 1, -h + 1, -h / 2, 0, H - h / 2 - 1, H - 1}) {
            draw(small.get(), filled, x, y, w, h, 1);
            draw(large.get(), filled, x + M, y + M, w, h, 1);
            bool same = true;
            for (int r = 0; r < H; r++)
              for (int c = 0; c < W; c++) same &= colour(small.get(), c, r) == colour(large.get(), c + M, r + M);
            EXPECT_TRUE(same) << (filled ? "filled " : "outline ") << x << "," << y << " " << w << "x" << h;
            draw(small.get(), filled, x, y, w, h, 0);
            draw(large.get(), filled, x + M, y + M, w, h, 0);
          }
  EXPECT_TRUE(painted(small.get()).empty());
  EXPECT_TRUE(painted(large.get()).empty());
}

}  // namespace
