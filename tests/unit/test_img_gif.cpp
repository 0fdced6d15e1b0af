// The GIF codec: the quantizer and the projection, interlaced row order,
// composed and animated reading, and files the readers must refuse.
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "image_fixture.h"
#include "imgcodecs.h"
#include "prodbuffer.h"

using namespace imgtest;

namespace {

// A file made with giflib's own encoder.
struct Frame {
  // transparent is -2 for no graphics control extension, -1 for one without a transparent index,
  // or else the index itself; delay and disposal go only into that extension.
  int left = 0, top = 0, width = 1, height = 1;
  bool interlace = false;
  std::vector<GifColorType> map;  // local map, none when empty
  std::string indices;            // rows in image order
  int transparent = -2;           // -2: no graphics control extension before it
  int delay = 0, disposal = 0;
};

struct Gif {
  // background is the index written in the screen descriptor.
  int width = 4, height = 4, background = 0;
  std::vector<GifColorType> map;  // global map, none when empty
  std::vector<Frame> frames;
  // false drops the trailer byte from the output.
  bool terminate = true;
};

// giflib calls this for each write; it appends to the string set as UserData and returns n to
// report every byte written.
int put(GifFileType* gif, const GifByteType* data, int n) {
  static_cast<std::string*>(gif->UserData)->append(reinterpret_cast<const char*>(data), n);
  return n;
}

ColorMapObject* mapof(const std::vector<GifColorType>& colours) {
  // An empty list gives no map, so the descriptor is written without one.
  if (colours.empty()) return nullptr;
  return GifMakeMapObject(static_cast<int>(colours.size()), colours.data());
}

std::string encode(const Gif& g) {
  std::string out;
  int error;
  GifFileType* gif = EGifOpen(&out, put, &error);
  // Asks for the 89a version, which the graphics control extension belongs to.
  EGifSetGifVersion(gif, true);
  ColorMapObject* global = mapof(g.map);
  EXPECT_EQ(GIF_OK, EGifPutScreenDesc(gif, g.width, g.height, 8, g.background, global));
  GifFreeMapObject(global);
  for (const Frame& f : g.frames) {
    if (f.transparent != -2) {
      // The packed byte holds disposal in bits 2 to 4 and the transparency flag in bit 0; then
      // come the delay, low byte first, and the index. For frame 2 of animation(): 2 << 2 | 1 =
      // 0x09, 300 as 0x2C 0x01, and index 1.
      GifByteType ext[4] = {static_cast<GifByteType>((f.disposal << 2) | (f.transparent >= 0)),
                            static_cast<GifByteType>(f.delay & 255), static_cast<GifByteType>(f.delay >> 8),
                            static_cast<GifByteType>(f.transparent >= 0 ? f.transparent : 0)};
      EXPECT_EQ(GIF_OK, EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, ext));
    }
    ColorMapObject* local = mapof(f.map);
    // giflib's encoder drops, without freeing, the copy of the previous
    // image's local map when the next image has none.
    if (!local && gif->Image.ColorMap) {
      GifFreeMapObject(gif->Image.ColorMap);
      gif->Image.ColorMap = nullptr;
    }
    EXPECT_EQ(GIF_OK, EGifPutImageDesc(gif, f.left, f.top, f.width, f.height, f.interlace, local));
    GifFreeMapObject(local);
    // Interlaced rows go out in four passes: every eighth row from 0, every eighth from 4, every
    // fourth from 2, every second from 1. A plain image starts at pass 3 with step 1 from row 0, a
    // single pass over all rows. For 10 rows the interlaced order is 0, 8, 4, 2, 6, 1, 3, 5, 7, 9.
    static const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
    for (int pass = f.interlace ? 0 : 3; pass < 4; pass++)
      for (int y = f.interlace ? start[pass] : 0; y < f.height; y += f.interlace ? step[pass] : 1)
        EXPECT_EQ(GIF_OK, EGifPutLine(gif, reinterpret_cast<GifPixelType*>(const_cast<char*>(f.indices.data())) +
                                               y * f.width,
                                      f.width));
  }
  EGifCloseFile(gif, &error);
  // The trailer is the last byte EGifCloseFile writes.
  if (!g.terminate) out.pop_back();  // the trailer byte
  return out;
}

char* composed(const std::string& file, int* w, int* h) {
  return stdloadGif(nullptr, file.data(), static_cast<int>(file.size()), w, h);
}
GifPict* animated(const std::string& file) {
  return stdloadGifAnimated(nullptr, file.data(), static_cast<int>(file.size()));
}

// Entry k is grey 85 * k, so index 1 is 0x555555 and index 2 is 0xAAAAAA.
const std::vector<GifColorType> GREYS = {{0, 0, 0}, {85, 85, 85}, {170, 170, 170}, {255, 255, 255}};

TEST(GifQuantizer, OneColourIsKept) {
  std::string px = pixels(std::vector<uint32_t>(12, 0xFF0D4DC7));  // R 13, G 77, B 199
  std::vector<GifColorType> map(256, GifColorType{9, 9, 9});
  std::vector<unsigned char> out(12, 7);
  // Twelve pixels of one colour with 256 entries allowed: the count comes back as 1, entry 0 is
  // that colour, the unused entries change from 9, 9, 9 to 0, and every index is 0.
  int colours = 256;
  ASSERT_EQ(1, QuantizeBuffer(4, 3, &colours, reinterpret_cast<const unsigned char*>(px.data()), 16, 4, 2, 1, 0,
                              out.data(), map.data()));
  EXPECT_EQ(1, colours);
  EXPECT_EQ(13, map[0].Red);
  EXPECT_EQ(77, map[0].Green);
  EXPECT_EQ(199, map[0].Blue);
  for (int i = 1; i < 256; i++) EXPECT_EQ(0, map[i].Red + map[i].Green + map[i].Blue) << i;
  EXPECT_EQ(std::vector<unsigned char>(12, 0), out);
}

// Colours that fit the map are kept, in increasing 0xRRGGBB order, even two
// that share a 5-bit cell; more are cut into boxes whose entries are the
// pixel-weighted mean colour of the box.
TEST(GifQuantizer, Entries) {
  // In "three into two" the dark box holds three pixels of 8 and one of 15 in each channel: (3 * 8
  // + 15) / 4 = 9.75, written as 0x0A; the light box holds 0xC8 alone.
  struct Case {
    const char* name;
    std::vector<uint32_t> argb;
    int wanted;
    std::vector<uint32_t> map;  // the entries made, 0xRRGGBB
    std::vector<unsigned char> out;
  } cases[] = {
      {"black and white", {0, 0xFFFFFF, 0xFFFFFF, 0}, 2, {0, 0xFFFFFF}, {0, 1, 1, 0}},
      {"four, two in one cell",
       {0xFFFFFF, 0x000000, 0xFF0000, 0xFEFEFE},
       4,
       {0x000000, 0xFEFEFE, 0xFF0000, 0xFFFFFF},
       {3, 0, 2, 1}},
      {"four of 256",
       {0xFFFFFF, 0x000000, 0xFF0000, 0xFEFEFE},
       256,
       {0x000000, 0xFEFEFE, 0xFF0000, 0xFFFFFF},
       {3, 0, 2, 1}},
      {"three into two: mean weighted by pixels",
       {0x080808, 0x080808, 0x0F0F0F, 0xC8C8C8, 0x080808, 0xC8C8C8},
       2,
       {0x0A0A0A, 0xC8C8C8},
       {0, 0, 0, 1, 0, 1}},
  };
  for (const Case& c : cases) {
    std::string px = pixels(c.argb);
    int n = static_cast<int>(c.argb.size());
    std::vector<GifColorType> map(c.wanted, GifColorType{9, 9, 9});
    std::vector<unsigned char> out(n, 77);
    // colours goes in as the most entries allowed and comes back as the number made.
    int colours = c.wanted;
    ASSERT_EQ(1, QuantizeBuffer(n, 1, &colours, reinterpret_cast<const unsigned char*>(px.data()), n * 4, 4, 2, 1, 0,
                                out.data(), map.data()))
        << c.name;
    std::vector<uint32_t> made;
    for (int i = 0; i < c.wanted; i++) {
      uint32_t e = static_cast<uint32_t>(map[i].Red) << 16 | map[i].Green << 8 | map[i].Blue;
      // Entries past the count made must have been cleared from their 9, 9, 9.
      if (i < colours) made.push_back(e);
      else EXPECT_EQ(0u, e) << c.name << ": entry " << i;
    }
    EXPECT_EQ(c.map, made) << c.name;
    EXPECT_EQ(c.out, out) << c.name;
  }
}

TEST(GifQuantizer, ManyColoursAndNoPixels) {
  // A gradient of 64 x 64 distinct colours into 16: every index names a made
  // colour, and each entry is the mean colour of the pixels that take it.
  const int n = 64;
  // 64 x 64 pixels, each a different colour, to be cut into 16 entries.
  std::vector<uint32_t> argb;
  for (int y = 0; y < n; y++)
    for (int x = 0; x < n; x++) argb.push_back(static_cast<uint32_t>(x * 4) << 16 | (y * 4) << 8 | ((x + y) * 2));
  std::string px = pixels(argb);
  std::vector<GifColorType> map(16);
  std::vector<unsigned char> out(n * n);
  int colours = 16;
  ASSERT_EQ(1, QuantizeBuffer(n, n, &colours, reinterpret_cast<const unsigned char*>(px.data()), n * 4, 4, 2, 1, 0,
                              out.data(), map.data()));
  EXPECT_EQ(16, colours);
  // For each entry, count and sum gather the pixels that took it and their channel totals.
  std::vector<int> count(colours), sum(3 * colours);
  for (int i = 0; i < n * n; i++) {
    ASSERT_LT(out[i], colours);
    count[out[i]]++;
    // j = 0, 1, 2 shifts by 16, 8, 0: red, green, blue.
    for (int j = 0; j < 3; j++) sum[3 * out[i] + j] += (argb[i] >> (16 - 8 * j)) & 255;
  }
  for (int e = 0; e < colours; e++) {
    ASSERT_GT(count[e], 0) << e;
    const int mean[3] = {map[e].Red, map[e].Green, map[e].Blue};
    // Each entry must equal the rounded mean, (sum + count / 2) / count.
    for (int j = 0; j < 3; j++) EXPECT_EQ((sum[3 * e + j] + count[e] / 2) / count[e], mean[j]) << e << " " << j;
  }

  colours = 4;
  std::vector<GifColorType> small(4, GifColorType{1, 1, 1});
  // With no pixels at all, one entry is made, and it is black.
  EXPECT_EQ(1, QuantizeBuffer(0, 0, &colours, nullptr, 0, 4, 2, 1, 0, nullptr, small.data()));
  EXPECT_EQ(1, colours);
  EXPECT_EQ(0, small[0].Red);
}

TEST(GifQuantizer, ProjectColorTakesTheFirstNearest) {
  const std::vector<GifColorType> map = {{0, 0, 0}, {10, 10, 10}, {20, 20, 20}, {9, 9, 9}, {9, 9, 9}};
  // 5, 5, 5 is 5 away from both entry 0 and entry 1 in each channel; the tie goes to the lower
  // index.
  EXPECT_EQ(0, ProjectColor(5, 5, 5, 3, map.data())) << "halfway between entries 0 and 1";
  // Entries 3 and 4 both match exactly; the first is taken.
  EXPECT_EQ(3, ProjectColor(9, 9, 9, 5, map.data())) << "the first exact match";
  // 20, 20, 20 is the nearest entry to white.
  EXPECT_EQ(2, ProjectColor(255, 255, 255, 5, map.data()));
  // With a count of 0 the result is still 0.
  EXPECT_EQ(0, ProjectColor(1, 2, 3, 0, map.data())) << "an empty map";
}

// Row y of the 1 x 10 test image has colour index y.
TEST(GifWriter, InterlacedRowOrder) {
  std::vector<uint32_t> argb;
  std::vector<unsigned char> palette(16 * 3);
  // Palette entry y has red y * 16, and pixel y has that same red, so row y can only take index y.
  for (int y = 0; y < 16; y++) palette[3 * y] = static_cast<unsigned char>(y * 16);
  for (int y = 0; y < 10; y++) argb.push_back(static_cast<uint32_t>(y * 16) << 16);
  std::string px = pixels(argb);
  Prodbuffer out;
  // Width 1, height 10, depth 4, interlaced.
  stdmakeGif(nullptr, &out, px.data(), 1, 10, 4, 1, palette.data());
  std::string file(out.getstart(), out.getsize());
  ASSERT_FALSE(file.empty());

  // The stored order, as giflib reads it line by line.
  struct Src {
    std::string s;
    size_t pos = 0;
  } src{file};
  int error;
  // Hands giflib up to n bytes from the current position and returns how many, fewer at the end of
  // the file.
  GifFileType* gif = DGifOpen(&src, [](GifFileType* g, GifByteType* b, int n) {
    Src* s = static_cast<Src*>(g->UserData);
    int k = static_cast<int>(std::min<size_t>(n, s->s.size() - s->pos));
    memcpy(b, s->s.data() + s->pos, k);
    s->pos += k;
    return k;
  }, &error);
  ASSERT_NE(nullptr, gif);
  GifRecordType type;
  // The file is expected to start with the image descriptor, with no extension record before it.
  ASSERT_EQ(GIF_OK, DGifGetRecordType(gif, &type));
  ASSERT_EQ(IMAGE_DESC_RECORD_TYPE, type);
  ASSERT_EQ(GIF_OK, DGifGetImageDesc(gif));
  EXPECT_TRUE(gif->Image.Interlace);
  std::vector<int> stored;
  for (int i = 0; i < 10; i++) {
    GifPixelType index;
    ASSERT_EQ(GIF_OK, DGifGetLine(gif, &index, 1));
    stored.push_back(index);
  }
  // The stored order is the four interlace passes: rows 0 and 8, then 4, then 2 and 6, then the
  // odd rows.
  EXPECT_EQ((std::vector<int>{0, 8, 4, 2, 6, 1, 3, 5, 7, 9}), stored);
  DGifCloseFile(gif, &error);

  // And the reader puts the rows back.
  int w, h;
  char* p = composed(file, &w, &h);
  ASSERT_NE(nullptr, p);
  EXPECT_EQ(argb, colours(p, 10));
  delete[] p;
}

TEST(GifWriter, RoundTripsAtEveryDepth) {
  const std::vector<uint32_t> argb = {0x000000, 0xFFFFFF, 0xFFFFFF, 0x000000, 0xFFFFFF, 0x000000};
  std::string px = pixels(argb);
  for (int bits = 1; bits <= 8; bits++) {
    for (int interlace = 0; interlace < 2; interlace++) {
      // 3 << bits bytes are 1 << bits entries of three bytes, all black except entry 1.
      std::vector<unsigned char> palette(3 << bits, 0);
      for (int i = 0; i < 3; i++) palette[3 + i] = 255;  // entry 1 white
      Prodbuffer out;
      out.addstr("x", 1);  // appended after what is there
      stdmakeGif(nullptr, &out, px.data(), 3, 2, bits, interlace, palette.data());
      // The first byte is the "x" put there before, so the GIF starts one byte in.
      std::string file(out.getstart() + 1, out.getsize() - 1);
      int w = 0, h = 0;
      char* p = composed(file, &w, &h);
      ASSERT_NE(nullptr, p) << bits;
      EXPECT_EQ(3, w);
      EXPECT_EQ(2, h);
      EXPECT_EQ(argb, colours(p, 6)) << bits;
      delete[] p;

      // Without a palette both colours are kept.
      Prodbuffer cut;
      // With no palette the colours are chosen from the pixels; two colours fit even at one bit.
      stdmakeGif(nullptr, &cut, px.data(), 3, 2, bits, interlace, nullptr);
      std::string cutfile(cut.getstart(), cut.getsize());
      p = composed(cutfile, &w, &h);
      ASSERT_NE(nullptr, p) << bits;
      EXPECT_EQ(argb, colours(p, 6)) << bits;
      delete[] p;
    }
  }
  Prodbuffer none;
  stdmakeGif(nullptr, &none, px.data(), 3, 2, 9, 0, nullptr);
  stdmakeGif(nullptr, &none, px.data(), 0, 2, 1, 0, nullptr);
  // 70000 does not fit the 16-bit width field of a GIF.
  stdmakeGif(nullptr, &none, px.data(), 70000, 1, 1, 0, nullptr);
  EXPECT_EQ(0, none.getsize()) << "bad depth, no pixels, too wide";
}

// Writes the pixels with the median cut and reads them back.
std::vector<uint32_t> throughGif(const std::vector<uint32_t>& argb, int width, int bits) {
  std::string px = pixels(argb);
  int height = static_cast<int>(argb.size()) / width;
  Prodbuffer out;
  stdmakeGif(nullptr, &out, px.data(), width, height, bits, 0, nullptr);
  std::string file(out.getstart(), out.getsize());
  int w = 0, h = 0;
  char* p = composed(file, &w, &h);
  EXPECT_NE(nullptr, p);
  // On a failed read the empty result makes the caller's comparison fail instead of reading a null
  // buffer.
  if (!p) return {};
  EXPECT_EQ(width, w);
  EXPECT_EQ(height, h);
  std::vector<uint32_t> back = colours(p, argb.size());
  delete[] p;
  return back;
}

TEST(GifWriter, ColoursThatFitComeBackExactly) {
  // Consecutive greys share a 5-bit cell in groups of eight, since i >> 3 is the same for each;
  // spread scatters its colours by masking a product to 24 bits.
  std::vector<uint32_t> greys, spread;  // 256 each; greys share 5-bit cells by eight
  for (uint32_t i = 0; i < 256; i++) {
    greys.push_back(i * 0x010101);
    spread.push_back((i * 0x9E3779) & 0xFFFFFF);
  }
  struct Case {
    const char* name;
    std::vector<uint32_t> argb;
    int width, bits;
  } cases[] = {
      {"four in 256", {0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFF0000, 0xFFFFFF}, 3, 8},
      {"four in 4", {0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFF0000, 0xFFFFFF}, 2, 2},
      {"two in one cell in 2", {0x070707, 0x000000, 0x000000, 0x070707}, 2, 1},
      {"one in 16", std::vector<uint32_t>(6, 0x0D4DC7), 3, 4},
      {"256 greys", greys, 16, 8},
      {"256 spread", spread, 32, 8},
  };
  // In each case the distinct colours number no more than 1 << bits, so each must come back
  // unchanged.
  for (const Case& c : cases) EXPECT_EQ(c.argb, throughGif(c.argb, c.width, c.bits)) << c.name;
}

TEST(GifWriter, MedianCutKeepsTheMeanColour) {
  const int width = 64, height = 48;
  std::vector<uint32_t> gradient;
  for (int y = 0; y < height; y++)
    for (int x = 0; x < width; x++)
      gradient.push_back(static_cast<uint32_t>(x * 4 + 3) << 16 | (y * 5 + 7) << 8 | ((x + y) * 2 + 5));
  for (int bits : {8, 4, 1}) {
    std::vector<uint32_t> back = throughGif(gradient, width, bits);
    ASSERT_EQ(gradient.size(), back.size());
    for (int shift : {16, 8, 0}) {
      double diff = 0;
      for (size_t i = 0; i < back.size(); i++)
        diff += static_cast<int>((back[i] >> shift) & 255) - static_cast<int>((gradient[i] >> shift) & 255);
      // In each channel the mean signed difference over all pixels must stay within 1: this tests
      // for a bias, not for a bound on each pixel's error.
      EXPECT_LE(std::abs(diff / back.size()), 1.0) << bits << " bits, channel at bit " << shift;
    }
  }
}

// Frame 2 has a graphics control extension with transparency; frame 3 has
// none and inherits it.
Gif animation() {
  // The screen is 3 x 2 with background index 2, grey 0xAAAAAA. Frame 1 fills it with index 1,
  // 0x555555. Frame 2, at column 1, has a local map of red and blue, index 1 transparent, delay
  // 300 and disposal 2. Frame 3, on row 1, has no local map and no extension, with indices 3
  // (white) and 1.
  Gif g;
  g.width = 3;
  g.height = 2;
  g.background = 2;
  g.map = GREYS;
  Frame f1;
  f1.width = 3;
  f1.height = 2;
  f1.indices = std::string("\x01\x01\x01\x01\x01\x01", 6);
  Frame f2;
  f2.left = 1;
  f2.width = 2;
  f2.height = 1;
  f2.map = {{255, 0, 0}, {0, 0, 255}};  // no black: the key is 0
  f2.indices = std::string("\x00\x01", 2);
  f2.transparent = 1;
  f2.delay = 300;
  f2.disposal = 2;
  Frame f3;
  f3.top = 1;
  f3.width = 2;
  f3.height = 1;
  f3.indices = std::string("\x03\x01", 2);
  g.frames = {f1, f2, f3};
  return g;
}

TEST(GifReader, Animated) {
  std::string file = encode(animation());
  GifPict* pict = animated(file);
  ASSERT_NE(nullptr, pict);
  EXPECT_EQ(3, pict->width);
  EXPECT_EQ(2, pict->height);
  EXPECT_EQ(0xAAAAAA, pict->background);
  // For frame 1, which has no extension, key, delay and disposal read -1; frame 3, with no
  // extension of its own, carries frame 2's transparent index along with its delay 300 and
  // disposal 2.
  struct Expect {
    int left, top, width, height, key, delay, disposal;
    std::vector<uint32_t> argb;
  } expect[] = {
      {0, 0, 3, 2, -1, -1, -1, std::vector<uint32_t>(6, 0xFF555555)},
      {1, 0, 2, 1, 0, 300, 2, {0xFFFF0000, 0x00000000}},
      // Black is in the global map, so the key is the first absent: red 1.
      {0, 1, 2, 1, 0x010000, 300, 2, {0xFFFFFFFF, 0x00010000}},
  };
  GifImage* image = pict->first;
  for (const Expect& e : expect) {
    ASSERT_NE(nullptr, image);
    EXPECT_EQ(e.left, image->left);
    EXPECT_EQ(e.top, image->top);
    EXPECT_EQ(e.width, image->width);
    EXPECT_EQ(e.height, image->height);
    EXPECT_EQ(e.key, image->key);
    EXPECT_EQ(e.delay, image->delay);
    EXPECT_EQ(e.disposal, image->disposal);
    std::vector<uint32_t> got;
    for (int i = 0; i < e.width * e.height; i++) got.push_back(pixel(image->pixels, i));
    EXPECT_EQ(e.argb, got);
    image = image->next;
  }
  EXPECT_EQ(nullptr, image);
  delete pict;
}

TEST(GifReader, ComposedShowsEarlierFramesThroughTransparency) {
  std::string file = encode(animation());
  int w, h;
  // Frame 2's index 0 is read through the global map, giving black at column 1, and its
  // transparent index 1 leaves 0x555555 at column 2; frame 3 puts white at row 1, column 0, and
  // leaves its transparent pixel grey.
  char* p = composed(file, &w, &h);
  ASSERT_NE(nullptr, p);
  ASSERT_EQ(3, w);
  ASSERT_EQ(2, h);
  // One map for the canvas: the last image has none, so the global one.
  EXPECT_EQ((std::vector<uint32_t>{0x555555, 0x000000, 0x555555, 0xFFFFFF, 0x555555, 0x555555}), colours(p, 6));
  delete[] p;
}

// giflib's encoder refuses to write such files: they are made by patching
// the screen size or dropping the global map of a good one.
// The screen is made one larger than it will say, with frame 2 (or 3) moved
// into the extra column (or row).
std::string patched(bool column) {
  Gif g = animation();
  (column ? g.width : g.height)++;
  (column ? g.frames[1].left : g.frames[2].top)++;
  std::string file = encode(g);
  // Bytes 6 and 8 are the low bytes of the screen width and height, after the 6-byte signature;
  // lowering one puts the moved frame past that edge. For example, the width goes from 4 back to 3
  // while frame 2 covers columns 2 and 3.
  file[column ? 6 : 8]--;
  return file;
}

std::string withoutglobalmap() {
  std::string file = encode(animation());
  // Byte 10 packs the global map flag, the colour resolution, the sort flag and the map size; the
  // map takes 3 << (size + 1) bytes from byte 13.
  unsigned char flags = static_cast<unsigned char>(file[10]);
  size_t size = 3u << ((flags & 7) + 1);
  // Masking with 0x70 keeps only the colour resolution and clears the map flag and its size; with
  // the entries erased, frames 1 and 3 have no map.
  file[10] = static_cast<char>(flags & 0x70);
  return file.erase(13, size);
}

TEST(GifReader, Refuses) {
  Gif unterminated = animation();
  unterminated.terminate = false;
  struct Case {
    const char* name;
    std::string file;
  } cases[] = {
      {"a later image past the right edge", patched(true)},
      {"a later image below the bottom", patched(false)},
      {"no trailer", encode(unterminated)},
      {"images without any colour map", withoutglobalmap()},
  };
  for (const Case& c : cases) {
    int w, h;
    EXPECT_EQ(nullptr, composed(c.file, &w, &h)) << c.name;
    EXPECT_EQ(nullptr, animated(c.file)) << c.name;
  }
  std::string file = encode(animation());
  // Every proper prefix, from 0 bytes up, must be refused by both readers.
  for (size_t n = 0; n < file.size(); n++) {
    int w, h;
    EXPECT_EQ(nullptr, stdloadGif(nullptr, file.data(), static_cast<int>(n), &w, &h)) << n;
    EXPECT_EQ(nullptr, stdloadGifAnimated(nullptr, file.data(), static_cast<int>(n))) << n;
  }
}

TEST(GifReader, IndexesBeyondTheMapAreBlack) {
  Gif g;
  g.width = 2;
  g.height = 1;
  g.background = 9;  // beyond the map too
  Frame f;
  f.width = 1;
  f.indices = "\x03";
  f.map = {{255, 255, 255}, {255, 0, 0}};
  g.frames = {f};
  std::string file = encode(g);
  int w, h;
  char* p = composed(file, &w, &h);
  ASSERT_NE(nullptr, p);
  // Index 3 lies past the two-entry map, and so does the background 9, so both canvas pixels read
  // 0.
  EXPECT_EQ((std::vector<uint32_t>{0, 0}), colours(p, 2));
  delete[] p;
  // Without a global map the background is 0 and local maps serve.
  GifPict* pict = animated(file);
  ASSERT_NE(nullptr, pict);
  EXPECT_EQ(0, pict->background);
  // The lone frame's pixel is opaque black, 0xFF000000.
  EXPECT_EQ(0xFF000000, pixel(pict->first->pixels, 0));
  delete pict;
}

TEST(GifReader, SampleFile) {
  // The file from another encoder holds the same 4 x 3 image as the BMP samples, compared with
  // what sample43 gives.
  std::string data = sample("rgb43.gif");
  int w = 0, h = 0;
  char* p = composed(data, &w, &h);
  ASSERT_NE(nullptr, p);
  ASSERT_EQ(4, w);
  ASSERT_EQ(3, h);
  EXPECT_EQ(sample43(), colours(p, 12));
  delete[] p;
}

}  // namespace
