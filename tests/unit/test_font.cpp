// Bitmap fonts: the "FNT0" loader's checks and the system font's measures.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "test_env.h"
#include "win_font.h"

namespace {

// Builds a "FNT0" image: the magic, then the glyph count, the offsets, the width and the height,
// each a 4-byte little-endian int, then `coverage` bytes. For fnt(2, {0, 3, 5}, 5, 2, 10) that is
// 4 + 4 + 12 + 8 = 28 header bytes and 10 coverage bytes, 38 in all.
std::vector<unsigned char> fnt(int n, std::vector<int> offsets, int w, int h, int coverage) {
  std::vector<unsigned char> d = {'F', 'N', 'T', '0'};
  auto put = [&](int v) {
    // The cast to uint32_t before shifting writes a negative value in two's complement, so -1 goes
    // out as FF FF FF FF, lowest byte first.
    for (int k = 0; k < 4; k++) d.push_back((unsigned char)((uint32_t)v >> (8 * k)));
  };
  put(n);
  for (int o : offsets) put(o);
  put(w);
  put(h);
  // Coverage byte i holds i modulo 256; the tests below check where a glyph starts, not these
  // values.
  for (int i = 0; i < coverage; i++) d.push_back((unsigned char)i);
  return d;
}

TEST(Font, LoaderChecks) {
  struct { const char* what; std::vector<unsigned char> data; int code; } cases[] = {
      {"valid", fnt(2, {0, 3, 5}, 5, 2, 10), 0},
      {"trailing bytes ignored", fnt(1, {0, 2}, 2, 1, 9), 0},
      {"empty strip", fnt(1, {0, 0}, 0, 0, 0), 0},
      {"no glyph", fnt(0, {0}, 0, 0, 0), -1},
      {"negative count", fnt(-1, {}, 0, 0, 0), -1},
      {"huge count", fnt(0x40000000, {0, 1}, 1, 1, 1), -1},
      {"offsets past the strip", fnt(2, {0, 3, 6}, 5, 2, 10), -1},
      {"decreasing offsets", fnt(2, {0, 4, 3}, 5, 2, 10), -1},
      {"negative first offset", fnt(1, {-1, 1}, 5, 2, 10), -1},
      {"negative width", fnt(1, {0, 0}, -5, 2, 10), -1},
      {"negative height", fnt(1, {0, 0}, 5, -2, 10), -1},
      {"size past 32 bits", fnt(1, {0, 1}, 0x10000, 0x10000, 10), -1},
      {"last coverage byte missing", fnt(2, {0, 3, 5}, 5, 2, 9), -1},
      {"wrong magic", [] { auto d = fnt(1, {0, 1}, 1, 1, 1); d[3] = '1'; return d; }(), -1},
  };
  for (auto& c : cases) {
    Nydfont f;
    EXPECT_EQ(c.code, f.load(c.data.data(), (int)c.data.size())) << c.what;
    // Every refused load is also expected to leave system() at 1.
    if (c.code) {
      EXPECT_EQ(1, f.system()) << c.what;
    }
  }
  // Any truncation of a valid font fails.
  auto d = fnt(2, {0, 3, 5}, 5, 2, 10);
  // Lengths 0 to 37 of the 38-byte font: cutting even the last coverage byte must fail.
  for (int len = 0; len < (int)d.size(); len++) {
    Nydfont f;
    EXPECT_EQ(-1, f.load(d.data(), len)) << len;
  }
}

// nydwin makes GDI fonts (tests/win/test_win_gdi.cpp); the Unix builds none.
TEST(Font, NoOperatingSystemFonts) {
  NYD_UNIX_ONLY();
  Nydfont f;
  // A refused loadsys leaves every measure at 0, so string measures are 0 whatever the text.
  EXPECT_EQ(-1, f.loadsys("fixed", 10, 0));
  EXPECT_EQ(0, f.width());
  EXPECT_EQ(0, f.height());
  EXPECT_EQ(0, f.stringW("ab", 2));
  EXPECT_EQ(0, f.stringH("ab", 2));
}

TEST(Font, GlyphLookup) {
  Nydfont f;
  auto d = fnt(2, {0, 3, 5}, 5, 2, 10);
  ASSERT_EQ(0, f.load(d.data(), (int)d.size()));
  // With two glyphs, code 33 finds glyph 1, while codes 31 and 34, outside the glyphs, fall back
  // to glyph 0.
  EXPECT_EQ(0, f.findchar(31));
  EXPECT_EQ(1, f.findchar(33));
  EXPECT_EQ(0, f.findchar(34));
  int w = 0, h = 0, adv = 0;
  // Glyph 1 spans offsets 3 to 5 of a strip 5 wide: getchar points 3 bytes in, gives the strip
  // width 5 as w (the row stride), the height 2, and 5 - 3 = 2 as the advance.
  const unsigned char* g = f.getchar(33, &w, &h, &adv);
  EXPECT_EQ(f.strip + 3, g);
  EXPECT_EQ(5, w);
  EXPECT_EQ(2, h);
  EXPECT_EQ(2, adv);
  EXPECT_EQ(f.strip, f.getchar(200, nullptr, nullptr, nullptr));
  // Codes 5 and 255 fall back to glyph 0, whose advance is 3 - 0, and '!' takes glyph 1's 2: 3 + 2
  // + 3 = 8.
  EXPECT_EQ(3 + 2 + 3, f.stringW("\x05!\xff", 3));
  EXPECT_EQ(2, Nydfont::lsbtoint(d.data() + 4));
  const unsigned char le[4] = {0xFE, 0xFF, 0xFF, 0xFF};
  // lsbtoint reads 4 bytes lowest first as a signed int: bytes 4 to 7 of d are the count 2, and FE
  // FF FF FF is -2.
  EXPECT_EQ(-2, Nydfont::lsbtoint(le));
}

TEST(Font, SystemFont) {
  ASSERT_EQ(0, initsystemfont());
  ASSERT_EQ(0, initsystemfont());  // once
  Nydfont* f = systemFont;
  ASSERT_NE(nullptr, f);
  EXPECT_EQ(17856, font_form_size);
  EXPECT_EQ(224, f->n);
  EXPECT_EQ(1540, f->w);
  EXPECT_EQ(11, f->h);
  EXPECT_EQ(0, f->system());
  // width() is 7 here, so "Hello" measures 5 x 7 = 35, while the narrower glyphs listed below
  // measure less.
  EXPECT_EQ(7, f->width());
  EXPECT_EQ(11, f->height());
  EXPECT_EQ(35, f->stringW("Hello", 5));
  EXPECT_EQ(11, f->stringH("Hello", 5));
  struct { unsigned char code; int w; } widths[] = {{127, 4}, {129, 2}, {141, 2}, {143, 2}, {144, 2},
                                                    {157, 2}, {0x80, 7}, {9, 7}, {0xE9, 7}, {255, 7}};
  for (auto& c : widths) {
    char t = (char)c.code;
    EXPECT_EQ(c.w, f->stringW(&t, 1)) << (int)c.code;
  }
  // Coverage 0 or 255, except the five 2-pixel boxes, which also use 140,
  // 189 and 208; capitals in rows 2 to 8.
  for (int code = 32; code < 256; code++) {
    int sw, h, adv;
    // sw is the strip width, so row r of the glyph starts r * sw bytes past g and only its first
    // adv bytes belong to it.
    const unsigned char* g = f->getchar(code, &sw, &h, &adv);
    bool box2 = adv == 2;
    for (int r = 0; r < h; r++)
      for (int c = 0; c < adv; c++) {
        int v = g[r * sw + c];
        bool ok = v == 0 || v == 255 || (box2 && (v == 140 || v == 189 || v == 208));
        EXPECT_TRUE(ok) << code << " " << r << " " << c;
      }
  }
  // Finds the first and last rows of 'E' that hold any nonzero coverage.
  int sw, h, adv;
  const unsigned char* e = f->getchar('E', &sw, &h, &adv);
  int top = -1, bottom = -1;
  for (int r = 0; r < h; r++)
    for (int c = 0; c < adv; c++)
      if (e[r * sw + c]) {
        if (top < 0) top = r;
        bottom = r;
      }
  EXPECT_EQ(2, top);
  EXPECT_EQ(8, bottom);
}

}  // namespace
