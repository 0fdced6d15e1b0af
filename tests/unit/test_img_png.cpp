// The PNG codec: colour order, round trips, the colour types it accepts
// after expansion, truncated and oversized files.
#include <gtest/gtest.h>
#include <png.h>

#include <string>
#include <vector>

#include "image_fixture.h"
#include "imgcodecs.h"

using namespace imgtest;

namespace {

// libpng write callback: appends each block of output bytes to the std::string that makepng
// registers as the I/O pointer.
void append(png_structp png, png_bytep data, png_size_t n) {
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<char*>(data), n);
}
// libpng requires a flush callback, but the string buffer has nothing to flush.
void flush(png_structp) {}

// A PNG written by libpng itself: rows of raw samples in the file's format.
std::string makepng(int w, int h, int type, int depth, const std::string& samples,
                    const std::vector<png_color>& palette = {}, const std::string& trns = "") {
  std::string out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports errors by longjmp back to this point. The helper then records a test failure
  // and hands back an empty string.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    ADD_FAILURE() << "libpng refused the test image";
    return "";
  }
  // Output goes through append into out rather than to a FILE.
  png_set_write_fn(png, &out, append, flush);
  png_set_IHDR(png, info, w, h, depth, type, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  // Only palette images get a PLTE chunk. The grey and RGB cases pass none.
  if (!palette.empty()) png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
  // For a palette image, tRNS holds one alpha byte for each leading palette entry. "\x80" gives
  // entry 0 the alpha 0x80, while entry 1 has no byte, and ColourTypes expects that entry to read
  // back as opaque 0xFF.
  if (!trns.empty())
    png_set_tRNS(png, info, reinterpret_cast<png_const_bytep>(trns.data()), static_cast<int>(trns.size()), nullptr);
  png_write_info(png, info);
  // samples must hold h equal rows already packed at the given depth. For example, the 2-bit
  // palette case passes 1 byte for a 2-pixel row, 0x40, which holds the indices 1 and 0.
  size_t rowbytes = samples.size() / h;
  for (int y = 0; y < h; y++)
    png_write_row(png, reinterpret_cast<png_const_bytep>(samples.data() + y * rowbytes));
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

// Decodes with the stdloadPng; null on refusal.
char* load(const std::string& data, int* w, int* h) {
  return stdloadPng(data.data(), static_cast<int>(data.size()), w, h);
}

// Bitwise reflected CRC-32 with polynomial 0xEDB88320. PNG stores this checksum after each chunk,
// computed over the chunk's type and data. RefusesBrokenFiles uses it to build chunks by hand.
uint32_t crc32of(const std::string& s) {
  uint32_t c = 0xFFFFFFFF;
  for (unsigned char b : s) {
    c ^= b;
    for (int k = 0; k < 8; k++) c = c & 1 ? 0xEDB88320 ^ (c >> 1) : c >> 1;
  }
  return c ^ 0xFFFFFFFF;
}

// Encodes with stdmakePng, copies its n bytes into a string and returns the codec's buffer through
// stdmakePngRelease. A refusal is recorded as a test failure and yields an empty string.
std::string make(const std::string& pixels, int w, int h, int alpha) {
  int n = 0;
  char* p = stdmakePng(pixels.data(), &n, w, h, alpha);
  EXPECT_NE(nullptr, p);
  if (!p) return "";
  std::string s(p, n);
  stdmakePngRelease(p);
  return s;
}

TEST(Png, WritesRedGreenBlueInFileOrder) {
  // 0x030201 must come out as the bytes 3, 2, 1: bits 16-23 become red, bits 8-15 green and bits
  // 0-7 blue.
  std::string file = make(pixels({0x030201}), 1, 1, 0);
  png_image image = {};
  image.version = PNG_IMAGE_VERSION;
  // With alpha 0 the writer must produce a three-channel file, so the simplified read API reports
  // PNG_FORMAT_RGB.
  ASSERT_TRUE(png_image_begin_read_from_memory(&image, file.data(), file.size()));
  EXPECT_EQ(PNG_FORMAT_RGB, image.format);
  unsigned char rgb[3];
  image.format = PNG_FORMAT_RGB;
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb, 0, nullptr));
  EXPECT_EQ(3, rgb[0]);
  EXPECT_EQ(2, rgb[1]);
  EXPECT_EQ(1, rgb[2]);
}

TEST(Png, RoundTrips) {
  // The alpha bytes vary, including 0x00, 0x80 and 0x12, so RGBA mode is shown to keep the whole
  // top byte, not only fully opaque or fully clear values.
  const std::vector<uint32_t> argb = {0x80FF0000, 0x0000FF00, 0xFF0000FF, 0x12345678, 0xFFFFFFFF, 0x00000000};
  int w = 0, h = 0;
  std::string rgba = make(pixels(argb), 3, 2, 1);
  char* p = load(rgba, &w, &h);
  ASSERT_NE(nullptr, p);
  EXPECT_EQ(3, w);
  EXPECT_EQ(2, h);
  // 6 pixels of 4 bytes each make 24 bytes.
  EXPECT_EQ(pixels(argb), std::string(p, 24)) << "RGBA keeps every byte";
  stdloadPngRelease(p);

  std::string rgb = make(pixels(argb), 3, 2, 0);
  p = load(rgb, &w, &h);
  ASSERT_NE(nullptr, p);
  // Without alpha the top byte comes back as 0, so 0x80FF0000 reads as 0xFF0000.
  for (int i = 0; i < 6; i++) EXPECT_EQ(argb[i] & 0xFFFFFF, pixel(p, i)) << "RGB reads back with alpha 0";
  stdloadPngRelease(p);

  int n = 0;
  // A null pixel pointer and a 0 x 0 image are both refused with null.
  EXPECT_EQ(nullptr, stdmakePng(nullptr, &n, 1, 1, 0));
  EXPECT_EQ(nullptr, stdmakePng("", &n, 0, 0, 0)) << "no PNG has no pixels";
}

// A larger image makes the writer grow its buffer past its first 16384 bytes.
TEST(Png, LargeOutput) {
  const int w = 128, h = 64;
  std::vector<uint32_t> argb;
  uint32_t seed = 12345;
  // A fixed linear congruential sequence gives every pixel a different word. This keeps the
  // compressed file above the 16384 bytes the assertion below requires.
  for (int i = 0; i < w * h; i++) argb.push_back(seed = seed * 1103515245 + 12345);
  int ww, hh;
  std::string file = make(pixels(argb), w, h, 1);
  ASSERT_GT(file.size(), 16384u);
  char* p = load(file, &ww, &hh);
  ASSERT_NE(nullptr, p);
  EXPECT_EQ(pixels(argb), std::string(p, w * h * 4));
  stdloadPngRelease(p);
}

// Each case decodes a file written by libpng. An empty argb list means the decoder must refuse the
// file with null; otherwise both pixels are compared as 0xAARRGGBB words.
TEST(Png, ColourTypes) {
  std::vector<png_color> pal = {{10, 20, 30}, {40, 50, 60}};
  struct Case {
    const char* name;
    std::string file;
    std::vector<uint32_t> argb;  // empty: refused
  } cases[] = {
      {"palette", makepng(2, 1, PNG_COLOR_TYPE_PALETTE, 8, std::string("\x01\x00", 2), pal),
       {0x28323C, 0x0A141E}},
      {"palette with transparency", makepng(2, 1, PNG_COLOR_TYPE_PALETTE, 8, std::string("\x01\x00", 2), pal, "\x80"),
       {0xFF28323C, 0x800A141E}},
      {"2-bit palette", makepng(2, 1, PNG_COLOR_TYPE_PALETTE, 2, std::string("\x40", 1), pal), {0x28323C, 0x0A141E}},
      {"grey", makepng(2, 1, PNG_COLOR_TYPE_GRAY, 8, "\x10\x20"), {}},
      {"grey with alpha", makepng(1, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, "\x10\x20"), {}},
      {"16-bit RGB", makepng(1, 1, PNG_COLOR_TYPE_RGB, 16, "\x01\x02\x03\x04\x05\x06"), {}},
      {"16-bit RGBA", makepng(1, 1, PNG_COLOR_TYPE_RGB_ALPHA, 16, "\x01\x02\x03\x04\x05\x06\x07\x08"), {}},
  };
  // Palette index 1 is (40, 50, 60), which reads as 0x28323C. Without tRNS the alpha byte is 0, as
  // it is for RGB files. Grey, grey-with-alpha and 16-bit files must be refused.
  for (const Case& c : cases) {
    int w = 0, h = 0;
    char* p = load(c.file, &w, &h);
    if (c.argb.empty()) {
      EXPECT_EQ(nullptr, p) << c.name;
      continue;
    }
    ASSERT_NE(nullptr, p) << c.name;
    EXPECT_EQ(2, w);
    std::vector<uint32_t> got = {pixel(p, 0), pixel(p, 1)};
    EXPECT_EQ(c.argb, got) << c.name;
    stdloadPngRelease(p);
  }
}

// Every strict prefix of a valid file must be refused, from 0 bytes up to one byte short of the
// end. A corrupted signature and a null buffer must be refused as well.
TEST(Png, RefusesBrokenFiles) {
  std::string file = make(pixels({1, 2, 3, 4}), 2, 2, 1);
  int w, h;
  for (size_t n = 0; n < file.size(); n++)
    EXPECT_EQ(nullptr, stdloadPng(file.data(), static_cast<int>(n), &w, &h)) << "cut at " << n;
  std::string bad = file;
  bad[0] = 'X';
  EXPECT_EQ(nullptr, load(bad, &w, &h)) << "signature";
  EXPECT_EQ(nullptr, stdloadPng(nullptr, 0, &w, &h));

  // A valid header announcing 60000 x 60000 RGBA pixels and no data: refused
  // before anything that size is allocated.
  std::string huge = file.substr(0, 8);
  // The IHDR body is built here. 60000 * 60000 * 4 bytes is about 14.4e9, more than a 32-bit size
  // can hold.
  std::string ihdr = "IHDR";
  auto be32 = [](std::string& s, uint32_t v) {
    for (int i = 3; i >= 0; i--) s += static_cast<char>((v >> (8 * i)) & 255);
  };
  be32(ihdr, 60000);
  be32(ihdr, 60000);
  // After the big-endian width and height come bit depth 8, colour type 6 (RGBA), and compression,
  // filter and interlace all 0.
  ihdr += std::string("\x08\x06\x00\x00\x00", 5);
  // Chunk layout: a 4-byte length (13 here), then the type and body, then the CRC over type and
  // body.
  be32(huge, 13);
  huge += ihdr;
  be32(huge, crc32of(ihdr));
  // An IDAT chunk of length 0, so its CRC covers only the type.
  be32(huge, 0);
  huge += "IDAT";
  be32(huge, crc32of("IDAT"));
  huge += file.substr(file.size() - 12);  // IEND
  EXPECT_EQ(nullptr, load(huge, &w, &h));
}

// rgb43.png must decode to 4 x 3 and match sample43 pixel by pixel.
TEST(Png, SampleFile) {
  std::string data = sample("rgb43.png");
  int w = 0, h = 0;
  char* p = load(data, &w, &h);
  ASSERT_NE(nullptr, p);
  ASSERT_EQ(4, w);
  ASSERT_EQ(3, h);
  for (int i = 0; i < 12; i++) EXPECT_EQ(sample43()[i], pixel(p, i)) << i;
  stdloadPngRelease(p);
}

}  // namespace
