// The BMP reader: bit depths, header kinds, orientation, palettes and the
// files it must refuse.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "image_fixture.h"
#include "imgcodecs.h"

using namespace imgtest;

namespace {

// Describes a file for bytes() to write: the 14-byte file header, an info header of `header`
// bytes, the palette, then the rows. The defaults give a 3 x 2, 24-bit file with the 40-byte
// header and no compression.
struct Bmp {
  int header = 40;
  int64_t width = 3, height = 2;
  int bits = 24;
  uint32_t compression = 0;
  uint32_t used = 0;
  std::string palette;  // raw entries
  std::string rows;     // raw pixel data, strides included
  int cut = 0;          // bytes dropped from the end
  std::string magic = "BM";

  // The pixel data offset counts the file header, the info header and the palette; for bmp24(2) it
  // is 14 + 40 + 0 = 54, and the file size field is 54 + 24 = 78.
  std::string bytes() const {
    std::string s = magic;
    uint32_t offset = 14 + header + static_cast<uint32_t>(palette.size());
    put32(s, offset + static_cast<uint32_t>(rows.size()));
    put32(s, 0);
    put32(s, offset);
    put32(s, header);
    // The 12-byte header holds width and height in 16 bits each, so only their low halves are
    // written there.
    if (header == 12) {
      put16(s, static_cast<uint32_t>(width));
      put16(s, static_cast<uint32_t>(height));
      put16(s, 1);
      put16(s, bits);
    } else {
      put32(s, static_cast<uint32_t>(width));
      put32(s, static_cast<uint32_t>(height));
      put16(s, 1);
      put16(s, bits);
      put32(s, compression);
      put32(s, static_cast<uint32_t>(rows.size()));
      put32(s, 2835);
      put32(s, 2835);
      put32(s, used);
      put32(s, 0);
      // The fields written fill exactly 40 bytes after the file header; a larger `header`, such as
      // 56, is padded with zeros to its declared size.
      s.resize(14 + header, '\0');
    }
    s += palette + rows;
    // Short files still have at least the 54 bytes of a header.
    if (s.size() < 54) s.resize(54, '\0');
    // cut applies after that padding: bmp24 with cut 1 goes from 78 to 77 bytes, one short of its
    // rows.
    s.resize(s.size() - cut);
    return s;
  }
};

// Palette entries B, G, R (and a fourth byte for 40-byte headers) for the
// colours 0xRRGGBB given.
std::string paletteof(const std::vector<uint32_t>& rgb, int entrysize) {
  std::string s;
  for (uint32_t c : rgb) {
    s += static_cast<char>(c & 255);
    s += static_cast<char>((c >> 8) & 255);
    s += static_cast<char>((c >> 16) & 255);
    // The fourth byte of a 4-byte entry is 0x77; the 8-bit reads expect alpha 0, so the reader
    // must not take it as alpha.
    if (entrysize == 4) s += '\x77';
  }
  return s;
}

std::string bytes(std::initializer_list<int> v) {
  std::string s;
  // Each int keeps only its low 8 bits as a char.
  for (int b : v) s += static_cast<char>(b);
  return s;
}

struct Case {
  const char* name;
  Bmp bmp;
  int width, height;
  std::vector<uint32_t> argb;  // expected, 0xAARRGGBB, rows top-down
};

// Rows are stored B, G, R, so the first triple 1, 2, 3 reads as 0x030201; each 9-byte row is
// padded to 12, a multiple of 4.
Bmp bmp24(int64_t h) {
  Bmp b;
  b.height = h;
  // Two rows of 3 pixels, 9 bytes and 3 of padding each.
  b.rows = bytes({1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0, 11, 12, 13, 14, 15, 16, 17, 18, 19, 0, 0, 0});
  return b;
}

Bmp bmp8(uint32_t used, int entries, int header = 40) {
  Bmp b;
  b.header = header;
  b.bits = 8;
  b.used = used;
  std::vector<uint32_t> pal;
  // Entry i is red i, green i ^ 0x55, blue 7: index 2 gives 0x025707, and index 200 gives 0xC8,
  // 200 ^ 0x55 = 0x9D and 7, that is 0xC89D07.
  for (int i = 0; i < entries; i++) pal.push_back(i << 16 | (i ^ 0x55) << 8 | 7);
  b.palette = paletteof(pal, header == 40 ? 4 : 3);
  b.width = 4;
  b.height = 1;
  b.rows = bytes({0, 2, 200, 0});  // index 200 lies past a short palette
  return b;
}

Bmp bmp1() {
  Bmp b;
  b.bits = 1;
  b.width = 10;
  b.height = -2;
  // Ten 1-bit pixels take 2 bytes, padded to 4. 0xA5 and then the top two bits of 0xC0 give
  // 1010010111, read white for 1 and black for 0; the second row, 0x00 0x40, gives nine blacks
  // then a white.
  b.rows = bytes({0xA5, 0xC0, 0, 0, 0x00, 0x40, 0, 0});
  return b;
}

Bmp bmp32() {
  Bmp b;
  b.bits = 32;
  b.width = 2;
  b.height = 1;
  // Each pixel is B, G, R and a fourth byte, 99 and then 0, which must not show in the result.
  b.rows = bytes({1, 2, 3, 99, 4, 5, 6, 0});
  return b;
}

Bmp bmp12() {
  Bmp b = bmp24(2);
  b.header = 12;
  return b;
}

Bmp bmpempty() {
  Bmp b;
  b.width = 0;
  // No row has any byte, so the file is only its header; the expected height is 1000, without the
  // top-down sign.
  b.height = -1000;
  return b;
}

const uint32_t O = 0xFF000000;  // opaque
const uint32_t W = 0xFFFFFFFF, K = 0xFF000000;

TEST(Bmp, Reads) {
  const Case cases[] = {
      {"bottom-up 24 bits: the first stored row is the last", bmp24(2), 3, 2,
       {O | 0x0D0C0B, O | 0x100F0E, O | 0x131211, O | 0x030201, O | 0x060504, O | 0x090807}},
      {"top-down 24 bits", bmp24(-2), 3, 2,
       {O | 0x030201, O | 0x060504, O | 0x090807, O | 0x0D0C0B, O | 0x100F0E, O | 0x131211}},
      {"12-byte header", bmp12(), 3, 2,
       {O | 0x0D0C0B, O | 0x100F0E, O | 0x131211, O | 0x030201, O | 0x060504, O | 0x090807}},
      {"8 bits, colours used 0: 256 entries, alpha 0", bmp8(0, 256), 4, 1, {0x005507, 0x025707, 0xC89D07, 0x005507}},
      {"8 bits, 16 colours: indexes past them are black", bmp8(16, 16), 4, 1, {0x005507, 0x025707, 0, 0x005507}},
      {"8 bits, colour count above 256 reads 256", bmp8(1000, 256), 4, 1, {0x005507, 0x025707, 0xC89D07, 0x005507}},
      {"8 bits, 12-byte header with 3-byte entries", bmp8(0, 256, 12), 4, 1,
       {0x005507, 0x025707, 0xC89D07, 0x005507}},
      {"1 bit, most significant bit first, top-down", bmp1(), 10, 2,
       {W, K, W, K, K, W, K, W, W, W, K, K, K, K, K, K, K, K, K, W}},
      {"32 bits: the fourth byte is ignored", bmp32(), 2, 1, {O | 0x030201, O | 0x060504}},
      {"width 0: no pixels, the height as given", bmpempty(), 0, 1000, {}},
  };
  for (const Case& c : cases) {
    std::string data = c.bmp.bytes();
    int w = -1, h = -1;
    char* p = stdloadBmp(data.data(), static_cast<int>(data.size()), &w, &h, nullptr);
    ASSERT_NE(nullptr, p) << c.name;
    EXPECT_EQ(c.width, w) << c.name;
    EXPECT_EQ(c.height, h) << c.name;
    std::vector<uint32_t> got;
    // Width 0 makes w * h zero, so no pixel is read.
    for (int i = 0; i < w * h; i++) got.push_back(pixel(p, i));
    EXPECT_EQ(c.argb, got) << c.name;
    delete[] p;
  }
}

TEST(Bmp, Refuses) {
  // with copies a base Bmp, applies the change to the copy and returns it, so each refusal differs
  // from a readable file by one field.
  auto with = [](Bmp b, auto change) {
    change(b);
    return b;
  };
  struct Refusal {
    const char* name;
    Bmp bmp;
  } cases[] = {
      {"not BM", with(bmp24(2), [](Bmp& b) { b.magic = "MB"; })},
      {"header size 56", with(bmp24(2), [](Bmp& b) { b.header = 56; })},
      {"RLE compression", with(bmp8(0, 256), [](Bmp& b) { b.compression = 1; })},
      {"16 bits", with(bmp24(2), [](Bmp& b) { b.bits = 16; })},
      {"4 bits", with(bmp24(2), [](Bmp& b) { b.bits = 4; })},
      {"pixel data one byte short", with(bmp24(2), [](Bmp& b) { b.cut = 1; })},
      {"palette short of the colours used", with(bmp8(0, 16), [](Bmp& b) { b.rows.clear(); })},
      {"negative width", with(bmp24(2), [](Bmp& b) { b.width = -3; })},
      {"height of INT_MIN", with(bmp24(2), [](Bmp& b) { b.height = INT_MIN; })},
      {"sizes whose products overflow 32 bits", with(bmp24(2), [](Bmp& b) {
         // Each side alone is 2^30; their product, and the byte count of the rows, pass 32 bits,
         // while the file still holds only 24 bytes of pixels.
         b.width = 0x40000000;
         b.height = 0x40000000;
       })},
      {"wide 1-bit image beyond the data", with(bmp1(), [](Bmp& b) { b.width = 0x7FFFFFFF; })},
      {"width 0 and a height past the side limit", with(bmpempty(), [](Bmp& b) { b.height = 0x7FFFFFFF; })},
  };
  for (const Refusal& c : cases) {
    std::string data = c.bmp.bytes();
    int w = -1, h = -1;
    EXPECT_EQ(nullptr, stdloadBmp(data.data(), static_cast<int>(data.size()), &w, &h, nullptr)) << c.name;
  }
  std::string ok = bmp32().bytes();
  // bmp32 is exactly 54 header bytes and 8 of pixels, so 53 bytes cut into the header itself.
  ASSERT_EQ(54u + 8u, ok.size());
  int w, h;
  EXPECT_EQ(nullptr, stdloadBmp(ok.data(), 53, &w, &h, nullptr)) << "53 bytes";
  // A null buffer with length 0 must be refused too.
  EXPECT_EQ(nullptr, stdloadBmp(nullptr, 0, &w, &h, nullptr));
}

// Files from another encoder: 24 bits, 8 bits with a palette, 12-byte header.
TEST(Bmp, SampleFiles) {
  for (const char* name : {"rgb43_24.bmp", "rgb43_8.bmp", "rgb43_os2.bmp"}) {
    std::string data = sample(name);
    int w = -1, h = -1;
    char* p = stdloadBmp(data.data(), static_cast<int>(data.size()), &w, &h, nullptr);
    ASSERT_NE(nullptr, p) << name;
    ASSERT_EQ(4, w);
    ASSERT_EQ(3, h);
    // Each sample file holds the same 4 x 3 image, 12 pixels compared with what sample43 gives.
    EXPECT_EQ(sample43(), colours(p, 12)) << name;
    delete[] p;
  }
}

}  // namespace
