// Hostile image files: headers that declare huge images or chunks in a few
// bytes. Each decoder refuses them before it allocates anything near the
// declared size (watched by the allocation probe where the build allows),
// and images within the limits still decode.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "alloc_probe.h"
#include "image_fixture.h"
#include "imgcodecs.h"
#include "prodbuffer.h"

using namespace imgtest;

namespace {

// A refused file may cost the decoder's own small structures, nothing more.
const size_t SMALL = 1 << 20;

// Runs a decode that must fail; checks its largest allocation when it can.
void refusedcheaply(const char* name, const std::function<bool()>& decode) {
  allocprobe::reset();
  EXPECT_FALSE(decode()) << name;
  if (allocprobe::available()) {
    EXPECT_LT(allocprobe::largest(), SMALL) << name;
  }
}

void be32(std::string& s, uint32_t v) {
  for (int i = 3; i >= 0; i--) s += static_cast<char>((v >> (8 * i)) & 255);
}

uint32_t crc32of(const std::string& s) {
  uint32_t c = 0xFFFFFFFF;
  for (unsigned char b : s) {
    c ^= b;
    for (int k = 0; k < 8; k++) c = c & 1 ? 0xEDB88320 ^ (c >> 1) : c >> 1;
  }
  return c ^ 0xFFFFFFFF;
}

// A PNG chunk with its length and CRC.
std::string chunk(const std::string& type, const std::string& data) {
  std::string s;
  be32(s, static_cast<uint32_t>(data.size()));
  s += type + data;
  be32(s, crc32of(type + data));
  return s;
}

const std::string PNGSIG = "\x89PNG\r\n\x1a\n";

std::string ihdr(uint32_t w, uint32_t h) {
  std::string d;
  be32(d, w);
  be32(d, h);
  d += std::string("\x08\x06\x00\x00\x00", 5);  // 8-bit RGBA
  return chunk("IHDR", d);
}

bool loadpng(const std::string& f) {
  int w, h;
  char* p = stdloadPng(f.data(), static_cast<int>(f.size()), &w, &h);
  stdloadPngRelease(p);
  return p != nullptr;
}

TEST(ImageLimits, Sizes) {
  const struct {
    int64_t w, h;
    bool ok;
  } cases[] = {
      {IMG_MAXSIDE, IMG_MAXPIXELS / IMG_MAXSIDE, true}, {IMG_MAXSIDE, IMG_MAXPIXELS / IMG_MAXSIDE + 1, false},
      {IMG_MAXSIDE + 1, 1, false},                        {0, IMG_MAXSIDE, true},
      {0, IMG_MAXSIDE + 1, false},                        {IMG_MAXSIDE + 1, 0, false},
      {0, 0, true},                                       {-1, 0, false},
      {23170, 23170, false},                              {11585, 11585, true},
  };
  for (const auto& c : cases) EXPECT_EQ(c.ok, imgsizeok(c.w, c.h)) << c.w << " x " << c.h;
  // Well below the 2^31 bytes a bitmap may hold.
  EXPECT_LE(IMG_MAXPIXELS * 4, int64_t{1} << 29);
}

// 45 bytes: a text chunk declaring 0x7FFFFFF0 bytes after a 1 x 1 header.
TEST(ImageLimits, PngAncillaryChunkDeclaringGigabytes) {
  std::string f = PNGSIG + ihdr(1, 1);
  be32(f, 0x7FFFFFF0);
  f += "tEXtTitl";
  ASSERT_EQ(45u, f.size());
  refusedcheaply("tEXt of 2 GB", [&] { return loadpng(f); });

  // The same chunk names, whole and of a fair size, are skipped unread.
  int n = 0;
  const std::string px = pixels({0xFF010203, 0x80040506});
  char* made = stdmakePng(px.data(), &n, 2, 1, 1);
  ASSERT_NE(nullptr, made);
  std::string good(made, n);
  stdmakePngRelease(made);
  std::string extra = chunk("tEXt", "Comment" + std::string(1, '\0') + std::string(200000, 'x')) +
                      chunk("zTXt", std::string("k\0\0junk", 7)) + chunk("iCCP", std::string("p\0\0zzzz", 7)) +
                      chunk("prVt", "private");
  good.insert(PNGSIG.size() + 25, extra);
  int w = 0, h = 0;
  char* p = stdloadPng(good.data(), static_cast<int>(good.size()), &w, &h);
  ASSERT_NE(nullptr, p);
  EXPECT_EQ(2, w);
  EXPECT_EQ(1, h);
  EXPECT_EQ(0xFF010203u, pixel(p, 0));
  EXPECT_EQ(0x80040506u, pixel(p, 1));
  stdloadPngRelease(p);
}

TEST(ImageLimits, PngDeclaredSizes) {
  // 10000 x 10000 is within the pixel limit, but a few bytes of data cannot
  // hold its rows.
  std::string idat = chunk("IDAT", std::string("\x78\x9c\x03\x00\x00\x00\x00\x01", 8));
  std::string iend = chunk("IEND", "");
  const struct {
    const char* name;
    uint32_t w, h;
  } cases[] = {
      {"10000 x 10000 without its data", 10000, 10000},
      {"23170 x 23170", 23170, 23170},
      {"a side past the limit", static_cast<uint32_t>(IMG_MAXSIDE + 1), 1},
  };
  for (const auto& c : cases) {
    std::string f = PNGSIG + ihdr(c.w, c.h) + idat + iend;
    refusedcheaply(c.name, [&] { return loadpng(f); });
  }
  // A row as wide as the limit allows decodes, at small cost.
  std::string row(static_cast<size_t>(IMG_MAXSIDE) * 4, '\x11');
  int n = 0;
  char* made = stdmakePng(row.data(), &n, static_cast<int>(IMG_MAXSIDE), 1, 1);
  ASSERT_NE(nullptr, made);
  int w = 0, h = 0;
  char* p = stdloadPng(made, n, &w, &h);
  stdmakePngRelease(made);
  ASSERT_NE(nullptr, p);
  EXPECT_EQ(IMG_MAXSIDE, w);
  EXPECT_EQ(1, h);
  EXPECT_EQ(0x11111111u, pixel(p, IMG_MAXSIDE - 1));
  stdloadPngRelease(p);
}

// GIF pieces: the screen (with a global map of two colours), one image.
std::string gifscreen(int w, int h) {
  std::string s = "GIF89a";
  put16(s, w);
  put16(s, h);
  s += std::string("\x80\x00\x00", 3);
  s += std::string("\x00\x00\x00\xff\xff\xff", 6);
  return s;
}

std::string gifimage(int w, int h, const std::string& lzw) {
  std::string s = ",";
  put16(s, 0);
  put16(s, 0);
  put16(s, w);
  put16(s, h);
  s += '\0';
  return s + lzw;
}

// A 1 x 1 image of colour 0: code size 2, then clear, 0, end.
const std::string ONEPIXEL("\x02\x02\x44\x01\x00", 5);

bool bothgif(const std::string& f) {
  int w, h;
  char* p = stdloadGif(nullptr, f.data(), static_cast<int>(f.size()), &w, &h);
  GifPict* a = stdloadGifAnimated(nullptr, f.data(), static_cast<int>(f.size()));
  bool any = p || a;
  delete[] p;
  delete a;
  return any;
}

TEST(ImageLimits, GifDeclaredSizes) {
  std::string screen = gifscreen(23170, 23170) + ";";
  ASSERT_EQ(20u, screen.size());
  refusedcheaply("screen of 23170 x 23170", [&] { return bothgif(screen); });
  refusedcheaply("screen one row past the limit", [&] { return bothgif(gifscreen(65535, 2049) + ";"); });
  // An image of 4000 x 4000 with one byte of data, and one cut short after
  // its descriptor: refused before its pixels (or the canvas) are made.
  std::string onebyte = gifscreen(4000, 4000) + gifimage(4000, 4000, std::string("\x02\x01\x44\x00", 4)) + ";";
  refusedcheaply("4000 x 4000 in one byte", [&] { return bothgif(onebyte); });
  refusedcheaply("4000 x 4000 cut short", [&] { return bothgif(gifscreen(4000, 4000) + gifimage(4000, 4000, "")); });

  // Within the limits a small file still decodes.
  std::string ok = gifscreen(3, 2) + gifimage(1, 1, ONEPIXEL) + ";";
  int w = 0, h = 0;
  char* p = stdloadGif(nullptr, ok.data(), static_cast<int>(ok.size()), &w, &h);
  ASSERT_NE(nullptr, p);
  EXPECT_EQ(3, w);
  EXPECT_EQ(2, h);
  delete[] p;
  GifPict* a = stdloadGifAnimated(nullptr, ok.data(), static_cast<int>(ok.size()));
  ASSERT_NE(nullptr, a);
  ASSERT_NE(nullptr, a->first);
  EXPECT_EQ(1, a->first->width);
  delete a;
}

const std::string GIFTOOLARGE = "GIF : more than 134217728 pixels (the screen, or the frames together) refused\n";

// The animation reader tells a file refused for its size from a damaged one:
// only the first has the warning.
TEST(ImageLimits, GifRefusedForItsSizeSaysSo) {
  const struct {
    const char* name;
    std::string file;
    std::string warning;
  } cases[] = {
      {"screen of 23170 x 23170", gifscreen(23170, 23170) + ";", GIFTOOLARGE},
      {"4000 x 4000 in one byte", gifscreen(4000, 4000) + gifimage(4000, 4000, std::string("\x02\x01\x44\x00", 4)) + ";",
       ""},
      {"no trailer", gifscreen(3, 2) + gifimage(1, 1, ONEPIXEL), ""},
      {"image outside the screen", gifscreen(3, 2) + gifimage(4, 1, ONEPIXEL) + ";", ""},
  };
  for (const auto& c : cases) {
    testing::internal::CaptureStderr();
    GifPict* a = stdloadGifAnimated(nullptr, c.file.data(), static_cast<int>(c.file.size()));
    EXPECT_EQ(c.warning, testing::internal::GetCapturedStderr()) << c.name;
    EXPECT_EQ(nullptr, a) << c.name;
    delete a;
  }
}

// Frames of 2048 x 2048, each with enough bytes of data to be plausible:
// 32 of them reach the limit, 33 pass it, and the animation is refused
// before any frame is decoded.
TEST(ImageLimits, GifFramesShareOneBudget) {
  const int64_t side = 2048;
  ASSERT_EQ(32, IMG_MAXPIXELS / (side * side));
  std::string blocks = "\x02";
  for (int i = 0; i < 5; i++) blocks += std::string(256, '\xff');
  blocks += '\0';
  std::string f = gifscreen(side, side);
  for (int i = 0; i < 33; i++) f += gifimage(side, side, blocks);
  f += ";";
  testing::internal::CaptureStderr();
  refusedcheaply("33 frames of 2048 x 2048", [&] {
    GifPict* a = stdloadGifAnimated(nullptr, f.data(), static_cast<int>(f.size()));
    delete a;
    return a != nullptr;
  });
  EXPECT_EQ(GIFTOOLARGE, testing::internal::GetCapturedStderr());
  // Many small frames are fine.
  std::string many = gifscreen(2, 2);
  for (int i = 0; i < 300; i++) many += gifimage(1, 1, ONEPIXEL);
  many += ";";
  GifPict* a = stdloadGifAnimated(nullptr, many.data(), static_cast<int>(many.size()));
  ASSERT_NE(nullptr, a);
  int frames = 0;
  for (GifImage* g = a->first; g; g = g->next) frames++;
  EXPECT_EQ(300, frames);
  delete a;
}

// A small JPEG whose frame header then declares other sizes.
std::string jpegsized(uint32_t w, uint32_t h, size_t cut) {
  std::string px(8 * 8 * 4, '\x40');
  Prodbuffer out;
  stdmakeJpg(nullptr, &out, px.data(), 8, 8, 75);
  std::string f(out.getstart(), out.getsize());
  size_t sof = f.find("\xff\xc0");
  EXPECT_NE(std::string::npos, sof);
  if (sof == std::string::npos) return f;
  f[sof + 5] = static_cast<char>(h >> 8);
  f[sof + 6] = static_cast<char>(h);
  f[sof + 7] = static_cast<char>(w >> 8);
  f[sof + 8] = static_cast<char>(w);
  if (cut < f.size()) f.resize(cut);
  return f;
}

bool loadjpg(const std::string& f) {
  int w, h;
  testing::internal::CaptureStdout();
  char* p = stdloadJpg(nullptr, f.data(), static_cast<int>(f.size()), &w, &h);
  testing::internal::GetCapturedStdout();
  delete[] p;
  return p != nullptr;
}

TEST(ImageLimits, JpegDeclaredSizes) {
  std::string plain = jpegsized(8, 8, std::string::npos);
  ASSERT_TRUE(loadjpg(plain));
  // Sizes past the limit, then sizes within it that the few hundred bytes
  // of the file cannot hold (at least a bit for each 8 x 8 block).
  const struct {
    const char* name;
    uint32_t w, h;
  } cases[] = {{"23000 x 23000", 23000, 23000}, {"10000 x 10000", 10000, 10000}, {"2000 x 1000", 2000, 1000}};
  for (const auto& c : cases) {
    std::string f = jpegsized(c.w, c.h, std::string::npos);
    testing::internal::CaptureStderr();
    refusedcheaply(c.name, [&] { return loadjpg(f); });
    EXPECT_EQ("jpg_error_exit\n", testing::internal::GetCapturedStderr()) << c.name;
  }
  // A file cut in its data still gives the whole image when what is left can
  // hold it: 80 x 80 is 100 blocks, 13 bytes.
  std::string cut = jpegsized(80, 80, plain.size() - 4);
  int w = 0, h = 0;
  testing::internal::CaptureStdout();
  char* p = stdloadJpg(nullptr, cut.data(), static_cast<int>(cut.size()), &w, &h);
  testing::internal::GetCapturedStdout();
  ASSERT_NE(nullptr, p);
  EXPECT_EQ(80, w);
  EXPECT_EQ(80, h);
  delete[] p;
}

std::string bmpheader(int32_t w, int32_t h) {
  std::string s = "BM";
  put32(s, 54);
  put32(s, 0);
  put32(s, 54);
  put32(s, 40);
  put32(s, static_cast<uint32_t>(w));
  put32(s, static_cast<uint32_t>(h));
  put16(s, 1);
  put16(s, 24);
  s.resize(54, '\0');
  return s;
}

TEST(ImageLimits, BmpEmptySides) {
  const struct {
    int32_t w, h;
    bool ok;
    int height;
  } cases[] = {{0, 2147483647, false, 0},
               {0, -2147483647, false, 0},
               {0, static_cast<int32_t>(IMG_MAXSIDE), true, static_cast<int>(IMG_MAXSIDE)},
               {0, 1000, true, 1000},
               {0, -1000, true, 1000},
               {0, 0, true, 0}};
  for (const auto& c : cases) {
    std::string f = bmpheader(c.w, c.h);
    ASSERT_EQ(54u, f.size());
    int w = -1, h = -1;
    allocprobe::reset();
    char* p = stdloadBmp(f.data(), 54, &w, &h, nullptr);
    EXPECT_EQ(c.ok, p != nullptr) << c.w << " x " << c.h;
    if (allocprobe::available()) {
      EXPECT_LT(allocprobe::largest(), SMALL) << c.h;
    }
    if (p) {
      EXPECT_EQ(0, w);
      EXPECT_EQ(c.height, h);
    }
    delete[] p;
  }
}

}  // namespace
