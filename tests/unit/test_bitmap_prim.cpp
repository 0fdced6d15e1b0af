// Drawing primitives: exact pixels of points, lines, boxes, hatches,
// polygons and ellipses, and their clipping.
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
  };
  for (auto& c : cases) {
    auto b = make(c.w, c.h);
    b->drawline(c.x1, c.y1, c.x2, c.y2, 1);
    EXPECT_EQ(picture(c.pic), painted(b.get())) << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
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
