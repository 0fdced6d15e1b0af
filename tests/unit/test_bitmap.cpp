// The bitmap object: colour tables, sizes, copy-in and copy-out, erasing,
// glyphs and text.
#include <cstdint>
#include <vector>

#include "bitmap_helpers.h"
#include "win_font.h"

namespace {

using Bitmap = BitmapTest;

TEST_F(Bitmap, ColourTablesAndBlends) {
  EXPECT_EQ(255, Nydbitmap::mul(255, 255));
  EXPECT_EQ(128, Nydbitmap::mul(128, 255));
  EXPECT_EQ(0, Nydbitmap::mul(254, 1));
  EXPECT_EQ(128, Nydbitmap::blend(128, 255, 0));
  EXPECT_EQ(127, Nydbitmap::blend(128, 0, 255));
  EXPECT_EQ(255, Nydbitmap::blend(128, 255, 255));
  for (int s : {0, 17, 200, 255})
    for (int d : {0, 99, 255}) {
      EXPECT_EQ(d, Nydbitmap::blend(0, s, d));
      EXPECT_EQ(s, Nydbitmap::blend(255, s, d));
    }
  // blend is the saturating sum of the two products for every byte triple.
  int wrong = 0;
  for (int a = 0; a < 256; a++)
    for (int sv = 0; sv < 256; sv++)
      for (int d = 0; d < 256; d++)
        wrong += Nydbitmap::blend(a, sv, d) != coloradd[Nydbitmap::mul(a, sv) + 256 * Nydbitmap::mul(255 - a, d)];
  EXPECT_EQ(0, wrong);
  EXPECT_EQ(255, coloradd[200 + 256 * 100]);
  EXPECT_EQ(0, colorclip[255]);
  EXPECT_EQ(7, colorclip[256 + 7]);
  EXPECT_EQ(255, colorclip[767]);
  // The forward tables as signed bytes; the inverse ones as ints.
  struct { const unsigned char* t; int i; int v; } fwd[] = {
      {yuv_yr, 255, 76}, {yuv_yg, 255, 149}, {yuv_yb, 255, 29}, {yuv_ur, 255, -43},
      {yuv_ug, 255, -84}, {yuv_ub, 255, 127}, {yuv_vg, 255, -106}, {yuv_vb, 255, -20}};
  for (auto& c : fwd) EXPECT_EQ(c.v & 255, c.t[c.i]);
  struct { const int* t; int i; int v; } inv[] = {{yuv_rv, 0, -179}, {yuv_rv, 255, 178}, {yuv_gu, 0, 43},
                                                  {yuv_gv, 0, 91},   {yuv_bu, 0, -226},  {yuv_bu, 255, 225}};
  for (auto& c : inv) EXPECT_EQ(c.v, c.t[c.i]);
  for (int i = 0; i < 256; i++) {
    EXPECT_EQ(0, yuv_ru[i]);
    EXPECT_EQ(0, yuv_bv[i]);
  }
}

TEST_F(Bitmap, SizesAndRefusals) {
  struct { int w, h; bool ok; } cases[] = {
      {0, 10, true}, {10, 0, true}, {0, 0, true}, {3, 2, true}, {-1, 10, false},
      {65536, 8192, false},   // exactly 2^31 bytes
      {65535, 8192, true},    // 2^31 - 2^15 bytes: allowed (but may fail to allocate)
      {0x7fffffff, 0x7fffffff, false}};
  for (auto& c : cases) {
    if (c.ok && (int64_t)c.w * c.h * 4 > (1 << 20)) continue;  // do not allocate large buffers here
    Nydbitmap b(nullptr, c.w, c.h);
    EXPECT_EQ(!c.ok, b.failed()) << c.w << "x" << c.h;
    EXPECT_EQ(c.ok ? c.w : 0, b.width);
    EXPECT_EQ(c.ok ? c.h : 0, b.height);
    EXPECT_EQ(b.width * 4, b.pitch);
    // Nothing is written into an empty bitmap.
    b.erase(0x123456);
    b.drawboxf(0, 0, 5, 5, 1);
  }
}

// Whatever the allocator hands back, a new bitmap reads black with alpha 0;
// the freed pixels of a filled bitmap of the same size are the likeliest to
// come back.
TEST_F(Bitmap, NewPixelsAreZero) {
  struct { int w, h; bool refill; } cases[] = {{1, 1, false}, {3, 2, false}, {61, 37, true}};
  for (auto& c : cases) {
    if (c.refill) {
      Nydbitmap used(nullptr, c.w, c.h);
      used.erase(0xa5c3e1);
      used.erasealpha(0x5a);
    }
    Nydbitmap b(nullptr, c.w, c.h);
    ASSERT_FALSE(b.failed());
    int dirty = 0;
    for (int y = 0; y < b.height; y++)
      for (int x = 0; x < 4 * b.width; x++) dirty += b.row(y)[x] != 0;
    EXPECT_EQ(0, dirty) << c.w << "x" << c.h;
  }
}

TEST_F(Bitmap, EraseWritesColourAndOpaqueAlpha) {
  auto b = make(2, 2);
  b->erase(0x12345678);
  for (int i = 0; i < 4; i++) {
    const unsigned char* p = b->bits + 4 * i;
    EXPECT_EQ(0x78, p[0]);
    EXPECT_EQ(0x56, p[1]);
    EXPECT_EQ(0x34, p[2]);
    EXPECT_EQ(0xFF, p[3]);
  }
  set(b.get(), 0, 0, 0x010203, 7);
  b->erasealpha(0x1FF);
  EXPECT_EQ(0x010203, colour(b.get(), 0, 0));
  EXPECT_EQ(255, alpha(b.get(), 0, 0));
  b->erasealpha(0x10);
  EXPECT_EQ(0x10, alpha(b.get(), 1, 1));
}

TEST_F(Bitmap, ImportsAndExports) {
  auto b = make(2, 2, 0);
  b->erasealpha(9);
  const unsigned char rows4[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  b->import32(rows4);
  EXPECT_EQ(0x030201, colour(b.get(), 0, 0));
  EXPECT_EQ(4, alpha(b.get(), 0, 0));
  EXPECT_EQ(0x0F0E0D, colour(b.get(), 1, 1));

  b->erasealpha(9);
  b->import32upsidedown(rows4);  // the first buffer row lands at the bottom
  EXPECT_EQ(0x030201, colour(b.get(), 0, 1));
  EXPECT_EQ(0x0F0E0D, colour(b.get(), 1, 0));
  EXPECT_EQ(9, alpha(b.get(), 0, 1));

  const unsigned char rows3[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  b->import24(rows3);
  EXPECT_EQ(0x060504, colour(b.get(), 1, 0));
  EXPECT_EQ(9, alpha(b.get(), 1, 0));
  b->import24upsidedown(rows3);
  EXPECT_EQ(0x060504, colour(b.get(), 1, 1));
  EXPECT_EQ(0x0C0B0A, colour(b.get(), 1, 0));
  // Rows padded to 8 bytes: the padding (0xEE) is skipped.
  const unsigned char padded[16] = {1, 2, 3, 4, 5, 6, 0xEE, 0xEE, 7, 8, 9, 10, 11, 12, 0xEE, 0xEE};
  b->import24upsidedown(padded, 8);
  EXPECT_EQ(0x030201, colour(b.get(), 0, 1));
  EXPECT_EQ(0x060504, colour(b.get(), 1, 1));
  EXPECT_EQ(0x090807, colour(b.get(), 0, 0));
  EXPECT_EQ(0x0C0B0A, colour(b.get(), 1, 0));

  set(b.get(), 0, 0, 0x030201, 77);
  std::vector<uint32_t> words(4);
  b->exportnyd32(words.data());
  EXPECT_EQ((uint32_t)0x030201 << 1, words[0]);
  std::vector<uint32_t> in = {0x112233u << 1, 0x445566u << 1, 0xFF778899u << 1, 1};
  b->importnyd32(in.data(), 3);  // a wrong count changes nothing
  EXPECT_EQ(0x030201, colour(b.get(), 0, 0));
  b->importnyd32(in.data(), 4);
  EXPECT_EQ(0x112233, colour(b.get(), 0, 0));
  EXPECT_EQ(0x778899, colour(b.get(), 0, 1));
  EXPECT_EQ(77, alpha(b.get(), 0, 0));
}

TEST_F(Bitmap, DrawcharClipsAndBlends) {
  // A 4 x 1 glyph strip of coverage 255, 128, 0, 255.
  const unsigned char strip[4] = {255, 128, 0, 255};
  struct { int bg; int ground; int c0, c1, c2; } cases[] = {
      // transparent: 128 over black blends with the pixel; 0 leaves it
      {-1, 0x000000, 0xFFFFFF, 0x808080, 0x000000},
      // opaque blue background: each channel blends with the background's
      {0x0000FF, 0x000000, 0xFFFFFF, 0x8080FF, 0x0000FF},
  };
  for (auto& c : cases) {
    auto b = make(4, 1, c.ground);
    b->erasealpha(5);
    b->drawchar(0, 0, strip, 4, 1, 4, 0xFFFFFF, c.bg);
    EXPECT_EQ(c.c0, colour(b.get(), 0, 0));
    EXPECT_EQ(c.c1, colour(b.get(), 1, 0));
    EXPECT_EQ(c.c2, colour(b.get(), 2, 0));
    EXPECT_EQ(5, alpha(b.get(), 1, 0));
  }
  // At x = -3 only the fourth column shows; wholly right draws nothing.
  auto b = make(4, 1);
  b->drawchar(-3, 0, strip, 4, 1, 4, 0x0000FF, -1);
  EXPECT_EQ(PixSet({{0, 0}}), painted(b.get()));
  b->drawchar(4, 0, strip, 4, 1, 4, 0x0000FF, 0x00FF00);
  b->drawchar(0, 1, strip, 4, 1, 4, 0x0000FF, 0x00FF00);
  b->drawchar(0, -1, strip, 4, 1, 4, 0x0000FF, 0x00FF00);
  EXPECT_EQ(PixSet({{0, 0}}), painted(b.get()));
}

TEST_F(Bitmap, DrawtextAlignment) {
  // A font of two glyphs: code 32 (7 wide, empty) and code 33 (7 wide, one
  // ink column at the glyph's column 0), 1 row high.
  Nydfont f;
  std::vector<unsigned char> d = {'F', 'N', 'T', '0', 2, 0, 0, 0, 0, 0, 0, 0, 7, 0, 0, 0, 14, 0, 0, 0,
                                  14, 0, 0, 0, 1, 0, 0, 0};
  for (int i = 0; i < 14; i++) d.push_back(i == 7 ? 255 : 0);
  ASSERT_EQ(0, f.load(d.data(), (int)d.size()));
  struct { int x, y, align; int inkx, inky; } cases[] = {
      {10, 3, 0, 10, 3}, {10, 3, 1, 3, 3}, {10, 3, 2, 7, 3}, {10, 3, 3, 10, 3},
      {10, 3, 4, 10, 2}, {10, 3, 8, 10, 2}, {10, 3, 12, 10, 3}, {10, 3, 6, 7, 2}};
  for (auto& c : cases) {
    auto b = make(20, 6);
    b->drawtext(c.x, c.y, c.align, "!", 1, 0xFF, -1, &f);
    EXPECT_EQ(PixSet({{c.inkx, c.inky}}), painted(b.get())) << "align " << c.align;
  }
  // Codes outside the font draw glyph 0; a font without strip draws nothing.
  auto b = make(20, 1);
  b->drawtext(0, 0, 0, "\x01\xFF!", 3, 0xFF, -1, &f);
  EXPECT_EQ(PixSet({{14, 0}}), painted(b.get()));
  Nydfont empty;
  b->drawtext(0, 0, 0, "!!", 2, 0xFF00, 0xFF, &empty);
  EXPECT_EQ(PixSet({{14, 0}}), painted(b.get()));
  // Far away or very long texts stay inside the bitmap.
  std::string longtext(100000, '!');
  b->drawtext(-700000 + 3, 0, 0, longtext.c_str(), (int)longtext.size(), 0xFF, 0x10, &f);
  b->drawtext(0x7ffffff0, 0, 2, longtext.c_str(), (int)longtext.size(), 0xFF, -1, &f);
}

}  // namespace
