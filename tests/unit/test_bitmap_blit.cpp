// Clipping, blits, stretch, scale, colour-space conversions and channel
// buffers.
#include <vector>

#include "bitmap_helpers.h"

namespace {

using Blit = BitmapTest;

TEST_F(Blit, ClipRectangles) {
  auto big = make(100, 100), small = make(10, 10);
  struct { int x, y, sx, sy, w, h; bool ok; int ex, ey, esx, esy, ew, eh; } cases[] = {
      {-3, -2, 0, 0, 10, 10, true, 0, 0, 3, 2, 7, 8},
      {0, 0, -4, 0, 10, 10, true, 4, 0, 0, 0, 6, 10},
      {95, 98, 0, 0, 10, 10, true, 95, 98, 0, 0, 5, 2},
      {0, 0, 0, 0, 0, 5, false, 0, 0, 0, 0, 0, 0},
      {0, 0, 0, 0, 5, -1, false, 0, 0, 0, 0, 0, 0},
      {100, 0, 0, 0, 5, 5, false, 0, 0, 0, 0, 0, 0},
      {-10, 0, 0, 0, 10, 5, false, 0, 0, 0, 0, 0, 0},
      {0, 0, 0, -10, 5, 10, false, 0, 0, 0, 0, 0, 0},
      {-2147483647 - 1, -2147483647 - 1, 2147483647, 0, 2147483647, 2147483647, false, 0, 0, 0, 0, 0, 0},
      {-2147483647 - 1, 0, -2147483647 - 1, 0, 2147483647, 5, false, 0, 0, 0, 0, 0, 0},
  };
  // clip rewrites x, y, sx, sy, w and h in place and answers 1 when anything is left. In the first
  // case x = -3, y = -2 moves the destination to 0, 0, shifts the source corner to 3, 2 and cuts
  // the size to 7 x 8; a negative source corner moves the destination right instead. Empty sizes,
  // rectangles wholly outside and corners near INT_MIN answer 0.
  for (auto& c : cases) {
    int x = c.x, y = c.y, sx = c.sx, sy = c.sy, w = c.w, h = c.h;
    EXPECT_EQ(c.ok ? 1 : 0, big->clip(x, y, big.get(), sx, sy, w, h)) << c.x << "," << c.y;
    if (!c.ok) continue;
    EXPECT_EQ(c.ex, x);
    EXPECT_EQ(c.ey, y);
    EXPECT_EQ(c.esx, sx);
    EXPECT_EQ(c.esy, sy);
    EXPECT_EQ(c.ew, w);
    EXPECT_EQ(c.eh, h);
  }
  // The source cuts the size; a mask corner below 0 moves the others.
  int x = 0, y = 0, sx = 5, sy = 5, w = 50, h = 50, mx = -2, my = 0;
  // Against the 10 x 10 source starting at column 5 only 5 columns remain.
  ASSERT_EQ(1, big->clip(x, y, small.get(), sx, sy, w, h));
  EXPECT_EQ(5, w);
  x = 0, y = 0, sx = 0, sy = 0, w = 50, h = 50;
  // With mask corner mx = -2, offsets 2 to 11 meet mask columns 0 to 9, so x, sx and mx all
  // advance by 2 and 10 columns remain; the height is cut to the mask's 10 rows.
  ASSERT_EQ(1, big->clipdoublesrc(x, y, big.get(), sx, sy, small.get(), mx, my, w, h));
  EXPECT_EQ(2, x);
  EXPECT_EQ(2, sx);
  EXPECT_EQ(0, mx);
  EXPECT_EQ(10, w);
  EXPECT_EQ(10, h);
  x = 0, y = 0, sx = 0, sy = 0, mx = 10, my = 0, w = 5, h = 5;
  // A mask corner at the mask's width leaves nothing.
  EXPECT_EQ(0, big->clipdoublesrc(x, y, big.get(), sx, sy, small.get(), mx, my, w, h));

  // Stretch clipping keeps the scale: the first visible pixel, how many,
  // and the source pixel that the whole stretch puts there.
  auto dst = make(300, 10), src = make(100, 10);
  struct { int x, w, sx, sw; bool ok; int first, count, from; } stretches[] = {
      {250, 200, 0, 100, true, 250, 50, 0},     // cut at the right
      {-100, 200, 0, 100, true, 0, 100, 50},    // cut at the left
      {0, 200, -50, 100, true, 100, 100, 0},    // source from before its first column
      {0, 200, 50, 100, true, 0, 100, 50},      // source past its last column
      {-1, 300, 0, 100, true, 0, 299, 0},       // x 3 moved left by one: 0 twice, then 1
      {-2, 9, 0, 3, true, 0, 7, 0},             // x 3 moved left by two
      {-3, 9, 0, 3, true, 0, 6, 1},
      {0, 7, -1, 3, true, 3, 4, 0},             // 3 to 7: the pixels of column -1 are left
      {0, 0, 0, 100, false, 0, 0, 0},
      {0, 10, 0, 0, false, 0, 0, 0},
      {300, 10, 0, 10, false, 0, 0, 0},
      {-10, 10, 0, 10, false, 0, 0, 0},
      {0, 10, 100, 10, false, 0, 0, 0},
      {0, 10, -10, 10, false, 0, 0, 0},
      {0, 2147483647, -1, 2147483647, true, 1, 100, 0},
      {-1000000000, 2000000000, 0, 100, true, 0, 300, 50},
      {-2147483647 - 1, 2147483647, 0, 2147483647, false, 0, 0, 0},
      {0, 2147483647, -2147483647 - 1, 2147483647, false, 0, 0, 0},
  };
  // clipstretch fills each Stretchaxis with the first visible destination pixel, the count and the
  // source index shown there, offset i reading source sx + floor(i * sw / w). For x = -3, w = 9,
  // sw = 3 the first visible offset is 3, reading source 1, and 6 pixels remain; for sx = -1, w =
  // 7, offsets 0 to 2 read column -1, so drawing starts at 3 with 4 pixels.
  for (auto& c : stretches) {
    Stretchaxis ax{}, ay{};
    int ok = dst->clipstretch(c.x, 0, c.w, 10, src.get(), c.sx, 0, c.sw, 10, ax, ay);
    EXPECT_EQ(c.ok ? 1 : 0, ok) << c.x << " " << c.w << " " << c.sx << " " << c.sw;
    if (!ok || !c.ok) continue;
    EXPECT_EQ(c.first, ax.first) << c.x << " " << c.w << " " << c.sx << " " << c.sw;
    EXPECT_EQ(c.count, ax.count) << c.x << " " << c.w << " " << c.sx << " " << c.sw;
    EXPECT_EQ(c.from, ax.src) << c.x << " " << c.w << " " << c.sx << " " << c.sw;
    // The vertical axis is the whole 10 rows in every case.
    EXPECT_EQ(0, ay.first);
    EXPECT_EQ(10, ay.count);
  }
}

// Each blit on one pixel: destination (B, G, R, A) = (100, 50, 0, 10) under
// a source pixel (200, 255, 0, A) for a given source alpha.
TEST_F(Blit, SinglePixelOperations) {
  enum Op { COPY, KEY_HIT, KEY_MISS, EOR, ADD, MUL, A2G, G2A, ALPHA, MASK, CONST, CONSTKEY };
  struct { Op op; int sa; unsigned char out[4]; } cases[] = {
      {COPY, 33, {200, 255, 0, 33}},
      {KEY_HIT, 33, {100, 50, 0, 10}},
      {KEY_MISS, 33, {200, 255, 0, 10}},
      {EOR, 33, {100 ^ 200, 50 ^ 255, 0, 10}},
      {ADD, 33, {255, 255, 0, 10}},
      {MUL, 33, {78, 50, 0, 10}},
      {A2G, 33, {33, 33, 33, 10}},
      {G2A, 33, {100, 50, 0, 0}},
      {ALPHA, 255, {200, 255, 0, 255}},
      {ALPHA, 0, {100, 50, 0, 10}},
      {ALPHA, 128, {149, 152, 0, 68}},
      {MASK, 0, {200, 152, 0, 10}},
      {CONST, 0, {149, 152, 0, 10}},
      {CONSTKEY, 0, {100, 50, 0, 10}},
  };
  // Each case starts from fresh 1 x 1 bitmaps; bytes are in B, G, R, A order. COPY, ALPHA and G2A
  // change the destination alpha; every other operation keeps it at 10.
  for (auto& c : cases) {
    auto d = make(1, 1), s = make(1, 1), m = make(1, 1);
    unsigned char dv[4] = {100, 50, 0, 10}, sv[4] = {200, 255, 0, (unsigned char)c.sa}, mv[4] = {255, 128, 0, 0};
    memcpy(d->bits, dv, 4);
    memcpy(s->bits, sv, 4);
    memcpy(m->bits, mv, 4);
    switch (c.op) {
      case COPY: d->blit(0, 0, s.get(), 0, 0, 1, 1); break;
      // The key 0x7700FFC8 still matches source colour 0x00FFC8 although its top byte differs, so
      // the pixel is skipped.
      case KEY_HIT: d->blit(0, 0, s.get(), 0, 0, 1, 1, 0x7700FFC8); break;
      // A key one off in blue misses: the colour is copied but alpha stays 10.
      case KEY_MISS: d->blit(0, 0, s.get(), 0, 0, 1, 1, 0x00FFC9); break;
      case EOR: d->bliteor(0, 0, s.get(), 0, 0, 1, 1); break;
      case ADD: d->blitadd(0, 0, s.get(), 0, 0, 1, 1); break;
      // Per channel 100 * 200 / 255 = 78 and 50 * 255 / 255 = 50.
      case MUL: d->blitmul(0, 0, s.get(), 0, 0, 1, 1); break;
      case A2G: d->blitalphatogray(0, 0, s.get(), 0, 0, 1, 1); break;
      case G2A: d->blitgraytoalpha(0, 0, s.get(), 0, 0, 1, 1); break;
      case ALPHA: d->blitalpha(0, 0, s.get(), 0, 0, 1, 1); break;
      // The mask pixel weights each channel: blue 255 takes the source 200, green 128 blends to
      // 152, red 0 keeps the destination.
      case MASK: d->blitalpha(0, 0, s.get(), 0, 0, m.get(), 0, 0, 1, 1); break;
      // 0x180 blends exactly as source alpha 128 does in the ALPHA case, so only the constant's
      // low byte counts; the destination alpha stays.
      case CONST: d->blitalphaconst(0, 0, s.get(), 0, 0, 1, 1, 0x180); break;
      // The key matches the source colour, so nothing changes.
      case CONSTKEY: d->blitalphaconst(0, 0, s.get(), 0, 0, 1, 1, 128, 0x00FFC8); break;
    }
    for (int k = 0; k < 4; k++) EXPECT_EQ(c.out[k], d->bits[k]) << "op " << c.op << " byte " << k;
  }
  // Add saturates, multiply by 255 keeps, by 0 clears, constant 128 of
  // white over black gives 128.
  auto d = make(1, 1, 0x646464), s = make(1, 1, 0xC8C8C8);
  d->blitadd(0, 0, s.get(), 0, 0, 1, 1);
  EXPECT_EQ(0xFFFFFF, colour(d.get(), 0, 0));
  d = make(1, 1, 0x123456), s = make(1, 1, 0xFFFFFF);
  d->blitmul(0, 0, s.get(), 0, 0, 1, 1);
  EXPECT_EQ(0x123456, colour(d.get(), 0, 0));
  s = make(1, 1, 0);
  d->blitmul(0, 0, s.get(), 0, 0, 1, 1);
  EXPECT_EQ(0, colour(d.get(), 0, 0));
  d = make(1, 1, 0), s = make(1, 1, 0xFFFFFF);
  d->blitalphaconst(0, 0, s.get(), 0, 0, 1, 1, 128);
  EXPECT_EQ(0x808080, colour(d.get(), 0, 0));
}

TEST_F(Blit, SameBitmap) {
  auto b = make(3, 3);
  for (int i = 0; i < 9; i++) set(b.get(), i % 3, i / 3, 0x10101 * (i + 1), i);
  // Exclusive-or of each pixel with itself clears every colour but leaves alpha, so pixel 1, 1
  // keeps 4.
  b->bliteor(0, 0, b.get(), 0, 0, 3, 3);
  EXPECT_TRUE(painted(b.get()).empty());
  EXPECT_EQ(4, alpha(b.get(), 1, 1));

  // The plain copy onto itself moves the rectangle as memmove would.
  struct { int x, y, sx, sy; } moves[] = {{1, 1, 0, 0}, {0, 0, 1, 1}, {1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 0, 1}};
  // Overlapping 3 x 3 moves in each direction; every destination pixel must hold the source pixel
  // as it was before the copy.
  for (auto& mv : moves) {
    auto c = make(4, 4);
    for (int i = 0; i < 16; i++) set(c.get(), i % 4, i / 4, i + 1);
    std::vector<int> before(16);
    for (int i = 0; i < 16; i++) before[i] = colour(c.get(), i % 4, i / 4);
    c->blit(mv.x, mv.y, c.get(), mv.sx, mv.sy, 3, 3);
    for (int j = 0; j < 3; j++)
      for (int i = 0; i < 3; i++)
        EXPECT_EQ(before[(mv.sy + j) * 4 + mv.sx + i], colour(c.get(), mv.x + i, mv.y + j));
  }
}

TEST_F(Blit, Stretch) {
  auto s = make(2, 2);
  set(s.get(), 0, 0, 1);
  set(s.get(), 1, 0, 2);
  set(s.get(), 0, 1, 3);
  set(s.get(), 1, 1, 4);
  auto d = make(4, 4);
  d->erasealpha(9);
  // 2 x 2 to 4 x 4: each source pixel covers a 2 x 2 block, and the destination alpha 9 stays.
  d->stretch(0, 0, 4, 4, s.get(), 0, 0, 2, 2);
  for (int y = 0; y < 4; y++)
    for (int x = 0; x < 4; x++) EXPECT_EQ(1 + x / 2 + 2 * (y / 2), colour(d.get(), x, y));
  EXPECT_EQ(9, alpha(d.get(), 3, 3));
  d = make(4, 4);
  d->stretch(0, 0, 4, 4, s.get(), 0, 0, 2, 2, 2);  // keyed: source colour 2 skipped
  EXPECT_EQ(0, colour(d.get(), 2, 0));
  EXPECT_EQ(1, colour(d.get(), 0, 0));

  auto row4 = make(4, 1);
  for (int x = 0; x < 4; x++) set(row4.get(), x, 0, x + 1);
  d = make(3, 1);
  // Shrinking 4 to 3: destination x reads source floor(4x / 3), that is 0, 1 and 2.
  d->stretch(0, 0, 3, 1, row4.get(), 0, 0, 4, 1);
  for (int x = 0; x < 3; x++) EXPECT_EQ(x + 1, colour(d.get(), x, 0));

  // A source past 32767 pixels: the 16.16 step needs 64 bits.
  auto wide = make(40000, 1);
  for (int x = 0; x < 40000; x++) set(wide.get(), x, 0, x);
  d = make(3, 1);
  // Destination x reads source floor(40000 x / 3): 0, 13333 and 26666; each source pixel's value
  // equals its column.
  d->stretch(0, 0, 3, 1, wide.get(), 0, 0, 40000, 1);
  EXPECT_EQ(0, colour(d.get(), 0, 0));
  EXPECT_EQ(13333, colour(d.get(), 1, 0));
  EXPECT_EQ(26666, colour(d.get(), 2, 0));

  // Cut at the right edge: 100 source columns onto 200 at x = W - 50 copy
  // source columns 0 to 24.
  auto hundred = make(100, 1);
  for (int x = 0; x < 100; x++) set(hundred.get(), x, 0, x + 1);
  d = make(60, 1);
  d->stretch(10, 0, 200, 1, hundred.get(), 0, 0, 100, 1);
  for (int x = 10; x < 60; x++) EXPECT_EQ((x - 10) / 2 + 1, colour(d.get(), x, 0));
}

// Every pixel of a stretch, clipped or not, keyed or not, against the
// rule: destination (x + i, y + j) shows source (sx + floor(i sw / w),
// sy + floor(j sh / h)) where that lies inside the source; the rest stays.
TEST_F(Blit, StretchFollowsTheRule) {
  // A 7 x 5 source onto a 13 x 11 destination filled with ground, over many sizes, positions and
  // source rectangles partly outside the source, with and without key.
  const int SW = 7, SH = 5, DW = 13, DH = 11, ground = 0xABCDEF;
  auto src = make(SW, SH);
  for (int r = 0; r < SH; r++)
    for (int c = 0; c < SW; c++) set(src.get(), c, r, 0x10000 + 0x100 * r + c);
  // The key equals source pixel column 3, row 2.
  const int key = 0x10000 + 0x100 * 2 + 3;
  struct { int w, h; } sizes[] = {{7, 5}, {21, 5}, {17, 13}, {30, 20}, {14, 15}, {3, 2}, {5, 3}, {1, 1}, {40, 1}};
  const int xs[] = {-31, -9, -1, 0, 4, 12, 13}, ys[] = {-22, -4, 0, 3, 10, 11};
  struct { int sx, sy, sw, sh; } srcs[] = {{0, 0, 7, 5}, {-2, -1, 7, 5}, {2, 1, 4, 3}, {5, 3, 4, 4}, {-3, 0, 13, 5}};
  int cases = 0, painted = 0;
  for (auto& z : sizes)
    for (int x : xs)
      for (int y : ys)
        for (auto& r : srcs)
          for (bool keyed : {false, true}) {
            auto d = make(DW, DH, ground);
            if (keyed)
              d->stretch(x, y, z.w, z.h, src.get(), r.sx, r.sy, r.sw, r.sh, key);
            else
              d->stretch(x, y, z.w, z.h, src.get(), r.sx, r.sy, r.sw, r.sh);
            int bad = 0;
            for (int Y = 0; Y < DH; Y++)
              for (int X = 0; X < DW; X++) {
                // Outside the stretched rectangle the destination must stay ground.
                int i = X - x, j = Y - y, want = ground;
                if (i >= 0 && i < z.w && j >= 0 && j < z.h) {
                  // floor of a non-negative quotient
                  int c = r.sx + i * r.sw / z.w, rr = r.sy + j * r.sh / z.h;
                  if (c >= 0 && c < SW && rr >= 0 && rr < SH) want = colour(src.get(), c, rr);
                  // A keyed pixel leaves the ground in place.
                  if (keyed && want == key) want = ground;
                }
                bad += colour(d.get(), X, Y) != want;
                painted += want != ground;
              }
            EXPECT_EQ(0, bad) << z.w << "x" << z.h << " at " << x << "," << y << " from " << r.sx << "," << r.sy
                              << " " << r.sw << "x" << r.sh << (keyed ? " keyed" : "");
            cases++;
          }
  // 9 sizes, 7 x positions, 6 y positions, 5 source rectangles, keyed and not: 3780 cases.
  EXPECT_EQ(9 * 7 * 6 * 5 * 2, cases);
  EXPECT_LT(20000, painted);  // most cases show something

  // A 3-pixel row zoomed by exactly 3 repeats each pixel 3 times, and a
  // 100-pixel row zoomed by 3 and moved one pixel left shows every column,
  // the first twice, then three of each.
  auto rgb = make(3, 1);
  for (int c = 0; c < 3; c++) set(rgb.get(), c, 0, c + 1);
  auto d = make(9, 1);
  d->stretch(0, 0, 9, 1, rgb.get(), 0, 0, 3, 1);
  for (int X = 0; X < 9; X++) EXPECT_EQ(X / 3 + 1, colour(d.get(), X, 0)) << X;
  d = make(10, 1);
  d->stretch(5, 0, 10, 1, rgb.get(), 0, 0, 3, 1);
  // From x = 5 the 10-wide stretch of 3 pixels shows offsets 0 to 4, reading floor(3i / 10) = 0,
  // 0, 0, 0, 1.
  const int cut[5] = {1, 1, 1, 1, 2};
  for (int X = 5; X < 10; X++) EXPECT_EQ(cut[X - 5], colour(d.get(), X, 0)) << X;
  auto hundred = make(100, 1);
  for (int c = 0; c < 100; c++) set(hundred.get(), c, 0, c + 1);
  d = make(299, 1);
  // Pixel X is offset X + 1, reading source floor((X + 1) / 3): 0 twice, then three of each.
  d->stretch(-1, 0, 300, 1, hundred.get(), 0, 0, 100, 1);
  for (int X = 0; X < 299; X++) EXPECT_EQ((X + 1) / 3 + 1, colour(d.get(), X, 0)) << X;
}

TEST_F(Blit, Scale) {
  auto s = make(4, 4);
  // Upper-left block 1, 0 over 1, 2; the others constant.
  const int vals[16] = {1, 0, 9, 9, 1, 2, 9, 9, 200, 200, 7, 7, 200, 200, 7, 7};
  // Colours and alphas both carry the value. The top-left block 1, 0, 1, 2 must come out as 0, not
  // its average of 1; the other blocks are constant.
  for (int i = 0; i < 16; i++) set(s.get(), i % 4, i / 4, vals[i] * 0x010101, vals[i]);
  auto d = make(2, 2);
  d->scale(s.get());
  EXPECT_EQ(0, colour(d.get(), 0, 0));
  EXPECT_EQ(0, alpha(d.get(), 0, 0));
  EXPECT_EQ(9 * 0x010101, colour(d.get(), 1, 0));
  EXPECT_EQ(200 * 0x010101, colour(d.get(), 0, 1));
  EXPECT_EQ(7, alpha(d.get(), 1, 1));

  auto one = make(1, 1);
  set(one.get(), 0, 0, 0x123456, 77);
  auto big = make(3, 3);
  // Enlarging 1 x 1 to 3 x 3 copies the pixel, alpha included.
  big->scale(one.get());
  for (int y = 0; y < 3; y++)
    for (int x = 0; x < 3; x++) {
      EXPECT_EQ(0x123456, colour(big.get(), x, y));
      EXPECT_EQ(77, alpha(big.get(), x, y));
    }
  // An empty destination or source must not fault; from an empty source the destination reads
  // colour 0 afterwards.
  auto empty = make(0, 5);
  empty->scale(one.get());
  auto nothing = make(0, 0);
  big->scale(nothing.get());
  EXPECT_EQ(0, colour(big.get(), 0, 0));
}

TEST_F(Blit, Yuv) {
  struct { int rgb; int y, u, v; int back; } cases[] = {
      {0xFFFFFF, 254, 128, 129, 0xFFFEFE},
      {0x000000, 0, 128, 128, 0x000000},
      {0xFF0000, 76, 85, 255, -1},
  };
  // rgb2yuv stores V, U and Y in bytes 0, 1 and 2 and keeps alpha. White comes back as 0xFFFEFE,
  // not exactly; red's round trip is not checked (back = -1).
  for (auto& c : cases) {
    auto b = make(1, 1, c.rgb);
    b->erasealpha(42);
    b->rgb2yuv();
    EXPECT_EQ(c.v, b->bits[0]);
    EXPECT_EQ(c.u, b->bits[1]);
    EXPECT_EQ(c.y, b->bits[2]);
    b->yuv2rgb();
    if (c.back >= 0) {
      EXPECT_EQ(c.back, colour(b.get(), 0, 0));
    }
    EXPECT_EQ(42, alpha(b.get(), 0, 0));
  }
  // 4:2:0: Y of every pixel, U and V of each block's top-left pixel; an
  // odd last column and row stay out of the walk.
  auto b = make(3, 3, 0);
  set(b.get(), 0, 0, 0xFF0000);
  set(b.get(), 1, 1, 0xFFFFFF);
  // Y gets one byte per pixel with row stride 3; U and V one byte for the single full 2 x 2 block.
  // 0xEE marks bytes that must stay untouched.
  std::vector<unsigned char> Y(9, 0xEE), U(1, 0xEE), V(1, 0xEE);
  b->rgb2yuv411(Y.data(), U.data(), V.data());
  // Y[0] is the red pixel (76), Y[4] the white one at 1, 1 (254); U and V equal red's, the block's
  // top-left pixel.
  EXPECT_EQ(76, Y[0]);
  EXPECT_EQ(0, Y[1]);
  EXPECT_EQ(254, Y[4]);
  // Column 2 is the odd last column, so its Y byte is never written.
  EXPECT_EQ(0xEE, Y[2]);
  EXPECT_EQ(85, U[0]);
  EXPECT_EQ(255, V[0]);
  std::vector<unsigned char> Y2 = {254, 254, 9, 254, 254, 9, 9, 9, 9}, U2 = {128}, V2 = {129};
  // Y 254 with U 128, V 129 is white's triple from the table above, so the block's four pixels
  // become 0xFFFEFE; pixel 2, 2 stays 0.
  b->yuv2rgb411(Y2.data(), U2.data(), V2.data());
  for (int k = 0; k < 4; k++) EXPECT_EQ(0xFFFEFE, colour(b.get(), k & 1, k >> 1));
  EXPECT_EQ(0, colour(b.get(), 2, 2));
}

TEST_F(Blit, Channels) {
  auto b = make(4, 2);
  for (int i = 0; i < 8; i++) set(b.get(), i % 4, i / 4, 0x010203 * (i + 1), 5);
  std::vector<unsigned char> full(8), quarter(2);
  // Channel 0 is bits 16 to 23 of the colour value.
  b->extract(full.data(), 0);
  for (int i = 0; i < 8; i++) EXPECT_EQ(((0x010203 * (i + 1)) >> 16) & 255, full[i]);
  b->extract4(quarter.data(), 2);  // blue: 3 (i+1) for the pixels
  // Each quarter byte is the sum of a 2 x 2 block shifted right by 2: block 0 holds pixels 1, 2, 5
  // and 6 in i + 1 numbering.
  EXPECT_EQ((3 * (1 + 2 + 5 + 6)) >> 2, quarter[0]);
  EXPECT_EQ((3 * (3 + 4 + 7 + 8)) >> 2, quarter[1]);
  // Channels 3 and -1 are refused: nothing is read or written.
  for (int bad : {3, -1}) {
    std::vector<unsigned char> keep(8, 0xAB);
    b->extract(keep.data(), bad);
    b->extract4(keep.data(), bad);
    for (auto v : keep) EXPECT_EQ(0xAB, v);
    b->insert(keep.data(), bad);
    b->insert4(keep.data(), bad);
  }
  EXPECT_EQ(0x010203, colour(b.get(), 0, 0));
  const unsigned char g[8] = {10, 11, 12, 13, 14, 15, 16, 17}, q[2] = {99, 98};
  b->insert(g, 1);
  EXPECT_EQ(17, (colour(b.get(), 3, 1) >> 8) & 255);
  // insert4 writes each byte to all four pixels of its block, channel 0 here, and alpha stays 5.
  b->insert4(q, 0);
  EXPECT_EQ(99, colour(b.get(), 1, 1) >> 16);
  EXPECT_EQ(98, colour(b.get(), 2, 0) >> 16);
  EXPECT_EQ(5, alpha(b.get(), 2, 0));
  // Odd sizes: 3 x 3 has one block, quarter buffers of one byte.
  auto odd = make(3, 3, 0x404040);
  unsigned char one = 0;
  // A 3 x 3 bitmap has one 2 x 2 block; pixel 2, 2 lies outside it and keeps its colour.
  odd->extract4(&one, 1);
  EXPECT_EQ(0x40, one);
  one = 7;
  odd->insert4(&one, 1);
  EXPECT_EQ(0x400740, colour(odd.get(), 1, 1));
  EXPECT_EQ(0x404040, colour(odd.get(), 2, 2));
}

}  // namespace
