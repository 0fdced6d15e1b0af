// Drawing primitives: exact pixels of points, lines, boxes, hatches,
// polygons and ellipses, and their clipping.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "bitmap_helpers.h"

namespace {

using Prim = BitmapTest;

// The pixels of a picture drawn with '#'.
PixSet picture(std::vector<std::string> rows) {
  PixSet s;
  for (int y = 0; y < (int)rows.size(); y++)
    for (int x = 0; x < (int)rows[y].size(); x++)
      if (rows[y][x] == '#') s.insert({x, y});
  return s;
}

TEST_F(Prim, PlotsAndSpans) {
  auto b = make(4, 3);
  b->erasealpha(7);
  b->drawplot(4, 0, 1);
  b->drawplot(-1, 0, 1);
  b->drawplot(0, 3, 1);
  b->drawplot(1, 1, 0x123456);
  EXPECT_EQ(PixSet({{1, 1}}), painted(b.get()));
  EXPECT_EQ(0x123456, colour(b.get(), 1, 1));
  EXPECT_EQ(7, alpha(b.get(), 1, 1));

  b = make(8, 3);
  b->drawhorizontalline(5, 2, 0, 1);
  b->drawhorizontalline(-100, 100, 1, 1);
  b->drawhorizontalline(0, 7, 3, 1);
  b->drawhorizontalline(-5, -1, 2, 1);
  EXPECT_EQ(picture({"..####..", "########"}), painted(b.get()));

  b = make(3, 4);
  b->drawverticalline(1, 3, 1, 1);
  b->drawverticalline(2, -9, 99, 1);
  b->drawverticalline(3, 0, 3, 1);
  EXPECT_EQ(picture({"..#", ".##", ".##", ".##"}), painted(b.get()));

  b = make(5, 1);
  b->drawhorizontaltrame(4, 0, 0, 0x11, 0x22);
  for (int x = 0; x < 5; x++) EXPECT_EQ(x & 1 ? 0x11 : 0x22, colour(b.get(), x, 0));
}

TEST_F(Prim, Lines) {
  struct { int w, h, x1, y1, x2, y2; std::vector<std::string> pic; } cases[] = {
      {4, 2, 0, 0, 3, 1, {"###.", "...#"}},
      {4, 2, 3, 1, 0, 0, {"###.", "...#"}},
      {2, 4, 0, 0, 1, 3, {"#.", "#.", "#.", ".#"}},
      {2, 4, 1, 3, 0, 0, {"#.", "#.", "#.", ".#"}},
      {3, 3, 2, 2, 2, 2, {"...", "...", "..#"}},
      {4, 4, -2, -2, 3, 3, {"#...", ".#..", "..#.", "...#"}},
      {4, 4, 3, 0, 0, 3, {"...#", "..#.", ".#..", "#..."}},
      {5, 10, -10, 5, 10, 5, {".....", ".....", ".....", ".....", ".....", "#####"}},
      {5, 3, -10, 0, -1, 2, {}},
      {5, 3, 5, 0, 9, 2, {}},
      {5, 3, 0, -5, 4, -1, {}},
      {5, 3, 0, 3, 4, 9, {}},
      {5, 3, 2, -1000000000, 2, 1000000000, {"..#", "..#", "..#"}},
      // One-pixel diagonals paint both ends, also once clipped to one.
      {3, 3, 0, 0, 1, 1, {"#..", ".#."}},
      {3, 3, 1, 1, 0, 0, {"#..", ".#."}},
      {3, 3, 0, 1, 1, 0, {".#.", "#.."}},
      {3, 3, 2, 1, 1, 2, {"...", "..#", ".#."}},
      {4, 4, -3, -3, 1, 1, {"#...", ".#.."}},
  };
  for (auto& c : cases) {
    auto b = make(c.w, c.h);
    b->drawline(c.x1, c.y1, c.x2, c.y2, 1);
    EXPECT_EQ(picture(c.pic), painted(b.get())) << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
  }
}

// Point k of the square ring at distance 11 around (4, 4), walked
// clockwise from its top-left corner: 88 points, all outside the bitmap.
Pix ringpoint(int k) {
  int t = k % 22;
  switch (k / 22) {
    case 0: return {-7 + t, -7};
    case 1: return {15, -7 + t};
    case 2: return {15 - t, 15};
    default: return {-7, 15 - t};
  }
}

// The painted pixels that come first and last along the line's longer axis.
std::pair<Pix, Pix> lineends(const PixSet& s, bool bycolumn) {
  auto less = [bycolumn](Pix a, Pix b) { return bycolumn ? a.first < b.first : a.second < b.second; };
  return {*std::min_element(s.begin(), s.end(), less), *std::max_element(s.begin(), s.end(), less)};
}

TEST_F(Prim, LinesPaintBothEnds) {
  // The lines from the centre of a 9 x 9 bitmap to each of its pixels, as
  // they were painted before (checksums, row by row of the far end). Only
  // the four one-pixel diagonals differ now, drawn either way.
  static const unsigned before[81] = {
      0x9f73463c, 0x83fbc402, 0xfb661698, 0x920ba85f, 0x25081b04, 0xd28f2c99, 0xa3330a5c, 0x67f48a52, 0x0934c950,
      0x35101882, 0x2d1d866d, 0x30325982, 0x80331812, 0xe166aead, 0xf4244d20, 0x435bb9f0, 0x4a218669, 0x4261c731,
      0x3af9a6a8, 0xe20b5eea, 0xaf97f0fc, 0xd26f3db1, 0x65b7a031, 0x32ffdb01, 0xaebc9a72, 0x8e525622, 0x4fd329c6,
      0xa37c6c17, 0xd8bf97ea, 0xd9cc00a9, 0x0faa700a, 0xa8c5a462, 0x05d77fea, 0xd916b0ca, 0x990688ce, 0x6b96611e,
      0xb84ffce4, 0x4158988d, 0x34362a39, 0x28d9f59a, 0x2c0c9a84, 0x05d77fea, 0xf33e1cd3, 0xe9c7a56d, 0x454923c0,
      0x509922bb, 0x06020506, 0x114d5697, 0x1deb2d6a, 0x0dd78c82, 0x05d77fea, 0x103e4a7a, 0xd0c77e12, 0xce0b92ac,
      0x5940bb08, 0xd34027a4, 0x0d4f8ee2, 0x825285a8, 0x8352873b, 0x88528f1a, 0x8554c8f8, 0xd60ee90c, 0xac942846,
      0x71fecbec, 0x973d8a99, 0x11e8cf5e, 0x32eb41e8, 0x39eb4ced, 0x38eb4b5a, 0xf5f7add4, 0xa37804ad, 0x64cffc6d,
      0xe5e18570, 0xc3f2b107, 0x7e8094ce, 0xcc58552c, 0xcd699fe0, 0xae67307c, 0xafee6766, 0xb5072ba5, 0x51efd8b4,
  };
  const Pix c{4, 4};
  int changed = 0;
  for (int y = 0; y < 9; y++)
    for (int x = 0; x < 9; x++)
      for (bool out : {true, false}) {
        auto b = make(9, 9);
        if (out)
          b->drawline(c.first, c.second, x, y, 1);
        else
          b->drawline(x, y, c.first, c.second, 1);
        PixSet s = painted(b.get());
        EXPECT_TRUE(s.count(c) && s.count({x, y})) << x << "," << y << (out ? " out" : " in");
        EXPECT_EQ((size_t)std::max(std::abs(x - 4), std::abs(y - 4)) + 1, s.size()) << x << "," << y;
        if (std::abs(x - 4) == 1 && std::abs(y - 4) == 1) {
          EXPECT_EQ(PixSet({c, {x, y}}), s);
          changed += paintsum(b.get()) != before[y * 9 + x];
        } else {
          EXPECT_EQ(before[y * 9 + x], paintsum(b.get())) << x << "," << y << (out ? " out" : " in");
        }
      }
  EXPECT_EQ(8, changed);  // four diagonals, drawn both ways
}

TEST_F(Prim, ClippedChordsAreTheWholeLine) {
  // Chords of the ring around a 9 x 9 bitmap, from point k to point k + 37
  // and through the centre to point k + 44, both ways: the pixels inside
  // are those of the whole line, drawn into a bitmap holding the ring.
  auto border = [](Pix p) { return p.first == 0 || p.first == 8 || p.second == 0 || p.second == 8; };
  for (int k = 0; k < 88 + 44; k++) {
    Pix p = ringpoint(k % 88), q = ringpoint(k < 88 ? (k + 37) % 88 : (k + 44) % 88);
    auto whole = make(23, 23);
    whole->drawline(p.first + 7, p.second + 7, q.first + 7, q.second + 7, 1);
    PixSet want;
    for (int y = 0; y < 9; y++)
      for (int x = 0; x < 9; x++)
        if (colour(whole.get(), x + 7, y + 7)) want.insert({x, y});
    bool bycolumn = std::abs(q.first - p.first) >= std::abs(q.second - p.second);
    for (bool forward : {true, false}) {
      auto b = make(9, 9);
      if (forward)
        b->drawline(p.first, p.second, q.first, q.second, 1);
      else
        b->drawline(q.first, q.second, p.first, p.second, 1);
      PixSet s = painted(b.get());
      EXPECT_EQ(want, s) << p.first << "," << p.second << " " << q.first << "," << q.second;
      // Every one of them crosses the bitmap: it enters and leaves it on
      // the border.
      ASSERT_FALSE(s.empty());
      auto ends = lineends(s, bycolumn);
      EXPECT_TRUE(border(ends.first) && border(ends.second)) << p.first << "," << p.second;
    }
  }
}

TEST_F(Prim, Boxes) {
  auto b = make(4, 4);
  b->drawbox(1, 1, 1, 1, 1);
  b->drawbox(0, 0, 0, 3, 1);
  b->drawbox(0, 0, 3, -1, 1);
  EXPECT_EQ(PixSet({{1, 1}}), painted(b.get()));
  b = make(4, 4);
  b->drawbox(0, 0, 3, 3, 1);
  EXPECT_EQ(picture({"###", "#.#", "###"}), painted(b.get()));
  b = make(4, 4);
  b->drawbox(-1, 1, 3, 9, 1);
  EXPECT_EQ(picture({"", "##", ".#", ".#"}), painted(b.get()));
  b = make(4, 3);
  b->drawboxf(2, -5, 100, 7, 1);
  EXPECT_EQ(picture({"..##", "..##"}), painted(b.get()));
  b = make(4, 3);
  b->drawboxf(0, 0, 0x7fffffff, 0x7fffffff, 1);
  EXPECT_EQ(rect(0, 0, 3, 2), painted(b.get()));
}

TEST_F(Prim, HatchModes) {
  const int A = 0xA, B = 0xB;
  // Colours of (0,0) (1,0) (0,1) (1,1) of a 2 x 2 box at (0, 0).
  struct { int mode; int c[4]; } cases[] = {
      {-1, {B, B, B, B}}, {0, {B, B, B, B}}, {1, {B, B, B, A}}, {2, {A, B, B, A}},
      {3, {A, A, B, A}},  {4, {A, A, A, A}}, {7, {A, A, A, A}},
  };
  for (auto& c : cases) {
    auto b = make(2, 2);
    b->drawboxtrame(0, 0, 2, 2, A, B, c.mode);
    int got[4] = {colour(b.get(), 0, 0), colour(b.get(), 1, 0), colour(b.get(), 0, 1), colour(b.get(), 1, 1)};
    for (int i = 0; i < 4; i++) EXPECT_EQ(c.c[i], got[i]) << "mode " << c.mode << " pixel " << i;
  }
  // The pattern follows absolute rows and columns, also when clipped.
  auto b = make(3, 3);
  b->drawboxtrame(-1, -1, 5, 5, A, B, 2);
  for (int y = 0; y < 3; y++)
    for (int x = 0; x < 3; x++) EXPECT_EQ((x + y) % 2 ? B : A, colour(b.get(), x, y));
  b = make(3, 3);
  b->drawboxtrame(0, 0, 0, 3, A, B, 4);
  EXPECT_TRUE(painted(b.get()).empty());
}

TEST_F(Prim, FlatPolygons) {
  auto b = make(6, 6);
  Pointw tri[] = {{0, 0, 1, 0, 0}, {4, 0, 1, 0, 0}, {0, 4, 1, 0, 0}};
  b->drawflatpoly(tri, 3, 1);
  EXPECT_EQ(picture({"#####", "####", "###", "##", "#"}), painted(b.get()));
  // Either winding fills; clipped at every edge.
  b = make(4, 4);
  Pointw sq[] = {{-2, -2, 1, 0, 0}, {-2, 9, 1, 0, 0}, {9, 9, 1, 0, 0}, {9, -2, 1, 0, 0}};
  b->drawflatpoly(sq, 4, 1);
  EXPECT_EQ(rect(0, 0, 3, 3), painted(b.get()));
  b = make(4, 4);
  Pointw far[] = {{-5, 10, 1, 0, 0}, {5, 10, 1, 0, 0}, {0, 20, 1, 0, 0}};
  b->drawflatpoly(far, 3, 1);
  b->drawflatpoly(far, 0, 1);
  EXPECT_TRUE(painted(b.get()).empty());
}

TEST_F(Prim, TexturedPolygons) {
  // A texture whose texel (c, r) has colour 0x10 * r + c + 1.
  auto tex = make(4, 5);
  for (int r = 0; r < 5; r++)
    for (int c = 0; c < 4; c++) set(tex.get(), c, r, 0x10 * r + c + 1);
  Pointw ccw[] = {{0, 0, 1, 0, 0}, {0, 4, 1, 0, 4}, {4, 4, 1, 4, 4}, {4, 0, 1, 4, 0}};
  Pointw cw[] = {{0, 0, 1, 0, 0}, {4, 0, 1, 4, 0}, {4, 4, 1, 4, 4}, {0, 4, 1, 0, 4}};
  auto b = make(6, 6);
  b->drawpoly(ccw, 4, tex.get());
  EXPECT_EQ(rect(0, 0, 3, 4), painted(b.get()));
  for (int y = 0; y < 5; y++)
    for (int x = 0; x < 4; x++) EXPECT_EQ(0x10 * y + x + 1, colour(b.get(), x, y));
  b = make(6, 6);
  b->drawpoly(cw, 4, tex.get());
  b->drawpolybigger(cw, 4, tex.get());
  EXPECT_TRUE(painted(b.get()).empty());

  // Keyed: the texel equal to the key stays; -1 matches nothing.
  b = make(6, 6);
  b->drawpolycolorkey(ccw, 4, tex.get(), 0x12);
  EXPECT_EQ(0, colour(b.get(), 1, 1));
  EXPECT_EQ(0x13, colour(b.get(), 2, 1));
  b = make(6, 6);
  b->drawpolycolorkey(ccw, 4, tex.get(), -1);
  EXPECT_EQ(rect(0, 0, 3, 4), painted(b.get()));

  // Wrapping: u from -4 repeats the texture.
  Pointw wrap[] = {{0, 0, 1, -4, 0}, {0, 2, 1, -4, 2}, {8, 2, 1, 4, 2}, {8, 0, 1, 4, 0}};
  b = make(8, 3);
  b->drawpolybigger(wrap, 4, tex.get());
  for (int y = 0; y < 3; y++)
    for (int x = 0; x < 8; x++) EXPECT_EQ(0x10 * y + x % 4 + 1, colour(b.get(), x, y));
  b = make(8, 3);
  b->drawpolybiggercolorkey(wrap, 4, tex.get(), 0x01);
  EXPECT_EQ(0, colour(b.get(), 4, 0));
  EXPECT_EQ(0x02, colour(b.get(), 5, 0));

  // Past the right edge: up to the last column; long spans run in 16s.
  auto wide = make(40, 1);
  for (int c = 0; c < 40; c++) set(wide.get(), c, 0, c + 1);
  Pointw span[] = {{-3, 0, 1, 0, 0}, {-3, 1, 1, 0, 0}, {37, 1, 1, 40, 0}, {37, 0, 1, 40, 0}};
  b = make(30, 2);
  b->drawpoly(span, 4, wide.get());
  EXPECT_EQ(rect(0, 0, 29, 1), painted(b.get()));
  for (int x = 0; x < 30; x++) EXPECT_EQ(x + 4, colour(b.get(), x, 0)) << x;

  // An empty texture draws nothing.
  auto none = make(0, 3);
  b = make(6, 6);
  b->drawpoly(ccw, 4, none.get());
  b->drawpolybigger(ccw, 4, none.get());
  EXPECT_TRUE(painted(b.get()).empty());
}

TEST_F(Prim, Ellipses) {
  auto b = make(1, 1);
  b->drawcirclef(0, 0, 1, 1, 1);
  EXPECT_EQ(PixSet({{0, 0}}), painted(b.get()));
  b = make(8, 8);
  b->drawcircle(0, 0, 0, 5, 1);
  b->drawcirclef(0, 0, 5, 0, 1);
  b->drawcircle(0, 0, 5, -1, 1);
  EXPECT_TRUE(painted(b.get()).empty());
  b = make(7, 5);
  b->drawcirclef(0, 0, 7, 5, 1);
  EXPECT_EQ(picture({".#####.", "#######", "#######", "#######", ".#####."}), painted(b.get()));
  b = make(7, 5);
  b->drawcircle(0, 0, 7, 5, 1);
  EXPECT_EQ(picture({".#####.", "#.....#", "#.....#", "#.....#", ".#####."}), painted(b.get()));
  // Clipped at the top: the rows below keep their shape.
  b = make(7, 3);
  b->drawcircle(0, -2, 7, 5, 1);
  EXPECT_EQ(picture({"#.....#", "#.....#", ".#####."}), painted(b.get()));
}

}  // namespace
