// Lines that leave the bitmap: the closed form of the stepping against the
// plain loop, and clipped lines against the whole line, for ends around
// every edge and as far as ints go.
#include <climits>
#include <cstdint>
#include <random>
#include <vector>

#include "bitmap_helpers.h"
#include "win_bitmap_line.h"

namespace {

using i128 = __int128;

class Line : public BitmapTest {
 protected:
  // The pixels of a line drawn into a fresh w x h bitmap.
  static PixSet drawn(int w, int h, int x1, int y1, int x2, int y2) {
    auto b = make(w, h);
    b->drawline(x1, y1, x2, y2, 1);
    return painted(b.get());
  }
};

// The plain loop: the error term, and the side steps taken, before each
// step of a line of n steps with a shorter axis of m.
struct Plainstep {
  uint64_t sides, error;
};

std::vector<Plainstep> plainsteps(uint64_t n, uint64_t m, uint64_t steps) {
  std::vector<Plainstep> r;
  uint64_t e = n == 1 ? 1 : n / 2, c = 0;
  for (uint64_t k = 0; k < steps; k++) {
    r.push_back({c, e});
    e += m;
    if (e > n) {
      c++;
      e -= n;
    }
  }
  return r;
}

// The stepping of a whole line from its true ends, as drawline documents
// it: major axis u (y when byrow), start at the smaller u, n steps, minor
// v moving by side.
struct Whole {
  bool byrow;
  int64_t u1, v1, n, m, side, e0;
  explicit Whole(int64_t x1, int64_t y1, int64_t x2, int64_t y2) {
    byrow = std::llabs(x2 - x1) < std::llabs(y2 - y1);
    if (byrow) std::swap(x1, y1), std::swap(x2, y2);
    if (x2 < x1) std::swap(x1, x2), std::swap(y1, y2);
    u1 = x1, v1 = y1, n = x2 - x1, m = std::llabs(y2 - y1), side = y2 >= y1 ? 1 : -1;
    e0 = n == 1 ? 1 : n / 2;
  }
  Pix pixel(int64_t u, int64_t v) const { return byrow ? Pix((int)v, (int)u) : Pix((int)u, (int)v); }
};

// The pixels of the whole line inside a w x h bitmap, by the plain loop
// from its start. Only for lines that start near the bitmap: the loop
// stops once the major axis passes the bitmap.
PixSet plainline(int64_t x1, int64_t y1, int64_t x2, int64_t y2, int w, int h) {
  Whole l(x1, y1, x2, y2);
  int64_t usize = l.byrow ? h : w, vsize = l.byrow ? w : h;
  PixSet s;
  int64_t e = l.e0, v = l.v1;
  for (int64_t u = l.u1; u <= l.u1 + l.n && u < usize; u++) {
    if (u >= 0 && v >= 0 && v < vsize) s.insert(l.pixel(u, v));
    e += l.m;
    if (e > l.n) {
      v += l.side;
      e -= l.n;
    }
  }
  return s;
}

// The same pixels for any ends: for each major coordinate inside, the
// minor one by the exact formula, in 128 bits.
PixSet exactline(int64_t x1, int64_t y1, int64_t x2, int64_t y2, int w, int h) {
  Whole l(x1, y1, x2, y2);
  int64_t usize = l.byrow ? h : w, vsize = l.byrow ? w : h;
  PixSet s;
  for (int64_t u = 0; u < usize; u++) {
    int64_t k = u - l.u1;
    if (k < 0 || k > l.n) continue;
    i128 c = l.n ? ((i128)l.e0 + (i128)k * l.m - 1) / l.n : 0;
    i128 v = l.v1 + l.side * c;
    if (v >= 0 && v < vsize) s.insert(l.pixel(u, (int64_t)v));
  }
  return s;
}

TEST_F(Line, ClosedFormIsThePlainLoop) {
  for (uint64_t n = 0; n <= 70; n++)
    for (uint64_t m = 0; m <= n; m++) {
      Linesteps L = Linesteps::of(n, m);
      auto plain = plainsteps(n, m, n + 1);
      for (uint64_t k = 0; k <= n; k++) {
        ASSERT_EQ(plain[k].sides, L.sides(k)) << n << " " << m << " " << k;
        ASSERT_EQ(plain[k].error, L.error(k)) << n << " " << m << " " << k;
      }
      // The first step with c side steps, and the last with c.
      for (uint64_t c = 1; c <= m; c++) {
        uint64_t k = 0;
        while (plain[k].sides < c) k++;
        ASSERT_EQ(k, L.firstwith(c)) << n << " " << m << " " << c;
      }
      for (uint64_t c = 0; c < m; c++) {
        uint64_t k = n;
        while (plain[k].sides > c) k--;
        ASSERT_EQ(k, L.lastwith(c)) << n << " " << m << " " << c;
      }
    }
}

TEST_F(Line, ClosedFormHoldsForTheLongestLines) {
  // The plain loop over the first steps, then the defining bounds of the
  // error term at far steps, exactly in 128 bits.
  const uint64_t big = 0xFFFFFFFFull;  // INT_MIN to INT_MAX
  const uint64_t ns[] = {big, big - 1, 1ull << 31, (1ull << 31) - 1, (1ull << 30) + 1, 3ull << 24, 12288, 1000003};
  std::mt19937_64 rng(54);
  for (uint64_t n : ns) {
    std::vector<uint64_t> ms = {0, 1, 2, n / 3, n / 2, n / 2 + 1, n - 1, n, rng() % (n + 1), rng() % (n + 1)};
    for (uint64_t m : ms) {
      Linesteps L = Linesteps::of(n, m);
      auto plain = plainsteps(n, m, 4096);
      for (uint64_t k = 0; k < plain.size(); k++) {
        ASSERT_EQ(plain[k].sides, L.sides(k)) << n << " " << m << " " << k;
        ASSERT_EQ(plain[k].error, L.error(k)) << n << " " << m << " " << k;
      }
      std::vector<uint64_t> ks = {n, n - 1, n / 2, rng() % (n + 1), rng() % (n + 1), rng() % (n + 1)};
      for (uint64_t k : ks) {
        uint64_t c = L.sides(k), e = L.error(k);
        EXPECT_TRUE(e >= 1 && e <= n) << n << " " << m << " " << k;
        EXPECT_TRUE((i128)L.e0 + (i128)k * m == (i128)c * n + e) << n << " " << m << " " << k;
      }
      EXPECT_EQ(m, L.sides(n));
      std::vector<uint64_t> cs = {1, 2, m / 2, m - 1, m, rng() % (m + 1)};
      for (uint64_t c : cs) {
        if (c >= 1 && c <= m) {
          uint64_t k = L.firstwith(c);
          EXPECT_TRUE(k <= n && L.sides(k) >= c && (k == 0 || L.sides(k - 1) < c)) << n << " " << m << " " << c;
        }
        if (c < m) {
          uint64_t k = L.lastwith(c);
          EXPECT_TRUE(k <= n && L.sides(k) <= c && (k == n || L.sides(k + 1) > c)) << n << " " << m << " " << c;
        }
      }
    }
  }
}

TEST_F(Line, ClippedLinesAreTheWholeLine) {
  // Every line between two points of a margin of 5 around small bitmaps,
  // both ways: into the bitmap, against the plain loop, and against the
  // same line drawn whole, shifted, into a bitmap holding the margin.
  const int M = 5;
  const Pix sizes[] = {{7, 5}, {5, 7}, {1, 1}, {1, 4}, {4, 1}, {2, 3}};
  int clipped = 0;
  for (Pix size : sizes) {
    const int w = size.first, h = size.second, W = w + 2 * M, H = h + 2 * M;
    auto small = make(w, h), large = make(W, H);
    for (int p = 0; p < W * H; p++)
      for (int q = 0; q < W * H; q++) {
        int x1 = p % W - M, y1 = p / W - M, x2 = q % W - M, y2 = q / W - M;
        small->erase(0);
        large->erase(0);
        small->drawline(x1, y1, x2, y2, 1);
        large->drawline(x1 + M, y1 + M, x2 + M, y2 + M, 1);
        PixSet s = painted(small.get()), whole;
        for (int y = 0; y < h; y++)
          for (int x = 0; x < w; x++)
            if (colour(large.get(), x + M, y + M)) whole.insert({x, y});
        ASSERT_EQ(plainline(x1, y1, x2, y2, w, h), s) << w << "x" << h << " " << x1 << "," << y1 << " " << x2 << "," << y2;
        ASSERT_EQ(whole, s) << w << "x" << h << " " << x1 << "," << y1 << " " << x2 << "," << y2;
        ASSERT_EQ(exactline(x1, y1, x2, y2, w, h), s) << w << "x" << h << " " << x1 << "," << y1 << " " << x2 << "," << y2;
        bool inside1 = x1 >= 0 && x1 < w && y1 >= 0 && y1 < h, inside2 = x2 >= 0 && x2 < w && y2 >= 0 && y2 < h;
        EXPECT_TRUE(!inside1 || s.count({x1, y1})) << x1 << "," << y1;
        EXPECT_TRUE(!inside2 || s.count({x2, y2})) << x2 << "," << y2;
        clipped += !s.empty() && !(inside1 && inside2);
      }
  }
  EXPECT_LT(10000, clipped);
}

// Ends near the bitmap, at and around +-2^30, and at the ends of int.
int farcoord(std::mt19937& rng) {
  static const int wild[] = {INT_MIN, INT_MIN + 1, -(1 << 30) - 1, -(1 << 30), -(1 << 30) + 1, -1073741000,
                             (1 << 30) - 1, 1 << 30, (1 << 30) + 1, 50331650, 33554435, INT_MAX - 1, INT_MAX};
  auto any = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  switch (any(0, 5)) {
    case 0: return wild[any(0, 12)];
    case 1: return wild[any(0, 12)] / any(1, 5000);
    case 2: return any(INT_MIN, INT_MAX);
    default: return any(-20, 36);
  }
}

TEST_F(Line, FarLinesAreTheWholeLine) {
  std::mt19937 rng(2026);
  const int w = 16, h = 12;
  auto b = make(w, h);
  for (int i = 0; i < 20000; i++) {
    int x1 = farcoord(rng), y1 = farcoord(rng), x2 = farcoord(rng), y2 = farcoord(rng);
    for (bool forward : {true, false}) {
      b->erase(0);
      if (forward)
        b->drawline(x1, y1, x2, y2, 1);
      else
        b->drawline(x2, y2, x1, y1, 1);
      PixSet s = painted(b.get());
      ASSERT_EQ(exactline(x1, y1, x2, y2, w, h), s) << x1 << "," << y1 << " " << x2 << "," << y2;
      // The walk covers the visible steps only.
      Lineclip c;
      ASSERT_EQ(s.empty() ? 0 : 1, clipline(x1, y1, x2, y2, w, h, c));
      if (!s.empty()) {
        ASSERT_EQ(s.size(), c.count);
      }
    }
    // Where the line starts near the bitmap, the plain loop reaches it.
    Whole l(x1, y1, x2, y2);
    if (l.u1 >= -100 && l.u1 <= 100) {
      ASSERT_EQ(plainline(x1, y1, x2, y2, w, h), painted(b.get())) << x1 << "," << y1 << " " << x2 << "," << y2;
    }
  }
}

TEST_F(Line, ReportedFarLines) {
  const int G = 1 << 30;
  // Into a 16 x 12 bitmap: the line, and the pixels it paints.
  struct { int x1, y1, x2, y2; PixSet want; } cases[] = {
      // The slope at the edge: the true line passes x = 7.33 on row 1.
      {12, 11, 5, -4, {{7, 0}, {7, 1}, {8, 2}, {8, 3}, {9, 4}, {9, 5}, {10, 6}, {10, 7}, {11, 8}, {11, 9}, {11, 10}, {12, 11}}},
      {0, 0, G - 1, G - 1, {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 7}, {8, 8}, {9, 9}, {10, 10}, {11, 11}}},
      {INT_MIN, INT_MIN, INT_MAX, INT_MAX, {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 7}, {8, 8}, {9, 9}, {10, 10}, {11, 11}}},
      {-(G - 1), G - 1, 10, -4, {{6, 0}, {5, 1}, {4, 2}, {3, 3}, {2, 4}, {1, 5}, {0, 6}}},
      {1, 17, -1073741000, G - 1, {}},
      {-G, 5, G - 1, 6, {{0, 5}, {1, 6}, {2, 6}, {3, 6}, {4, 6}, {5, 6}, {6, 6}, {7, 6}, {8, 6}, {9, 6}, {10, 6}, {11, 6}, {12, 6}, {13, 6}, {14, 6}, {15, 6}}},
      {INT_MIN, 3, INT_MAX, 3, {{0, 3}, {1, 3}, {2, 3}, {3, 3}, {4, 3}, {5, 3}, {6, 3}, {7, 3}, {8, 3}, {9, 3}, {10, 3}, {11, 3}, {12, 3}, {13, 3}, {14, 3}, {15, 3}}},
      {7, INT_MAX, 7, INT_MIN, {{7, 0}, {7, 1}, {7, 2}, {7, 3}, {7, 4}, {7, 5}, {7, 6}, {7, 7}, {7, 8}, {7, 9}, {7, 10}, {7, 11}}},
  };
  for (auto& c : cases)
    for (bool forward : {true, false}) {
      PixSet s = forward ? drawn(16, 12, c.x1, c.y1, c.x2, c.y2) : drawn(16, 12, c.x2, c.y2, c.x1, c.y1);
      EXPECT_EQ(c.want, s) << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
    }
  // One direction, from 2^13 to 2^25 times (3, 2) long: the same pixels.
  PixSet near = drawn(16, 12, 2, 3, 12290, 8195);
  EXPECT_EQ(near, drawn(16, 12, 2, 3, 50331650, 33554435));
  EXPECT_EQ(near, drawn(16, 12, 2, 3, 2 + 3 * (1 << 29), 3 + (1 << 30)));
  EXPECT_EQ(13u, near.size());
}

}  // namespace
