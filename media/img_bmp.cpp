// Reader of uncompressed BMP files (1, 8, 24 and 32 bits a pixel, 40- or
// 12-byte information headers, rows bottom-up or top-down).
#include <cstdint>
#include <cstring>
#include <new>

#include "imgcodecs.h"

// Refuses negative sides, and any side or pixel count above the limits. The product is taken in 64
// bits.
bool imgsizeok(int64_t width, int64_t height) {
  return width >= 0 && height >= 0 && width <= IMG_MAXSIDE && height <= IMG_MAXSIDE &&
         width * height <= IMG_MAXPIXELS;
}

namespace {

uint32_t le16(const unsigned char* p) { return p[0] | p[1] << 8; }
uint32_t le32(const unsigned char* p) {
  // p[3] is widened before the shift of 24, so a byte above 127 never reaches the sign bit of an
  // int.
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

}  // namespace

char* stdloadBmp(const char* data, int length, int* width, int* height, Memory*) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(data);
  // 54 bytes hold the 14-byte file header and the smallest accepted information header. The first
  // two bytes must be 'B', 'M', which read little-endian give 0x4D42.
  if (!p || length < 54 || le16(p) != 0x4D42) return nullptr;
  int64_t len = length;
  int64_t offset = le32(p + 10);
  uint32_t header = le32(p + 14);
  int64_t w, h;
  int bits;
  uint32_t compression, used;
  if (header == 40) {
    w = static_cast<int32_t>(le32(p + 18));
    h = static_cast<int32_t>(le32(p + 22));
    bits = le16(p + 28);
    compression = le32(p + 30);
    used = le32(p + 46);
  } else if (header == 12) {
    w = le16(p + 18);
    // The core header's height is signed 16 bits, so a negative value marks top-down rows as in
    // the 40-byte header.
    h = static_cast<int16_t>(le16(p + 20));
    bits = le16(p + 24);
    compression = 0;
    used = 0;
  } else {
    return nullptr;
  }
  if (compression != 0) return nullptr;
  if (bits != 1 && bits != 8 && bits != 24 && bits != 32) return nullptr;
  bool topdown = h < 0;
  if (topdown) h = -h;
  if (w < 0 || !imgsizeok(w, h)) return nullptr;

  // Indexes past the entries read give black: the palette is zero-filled.
  uint32_t palette[256];
  memset(palette, 0, sizeof palette);
  if (bits == 8) {
    // A count of 0 means a full 256 entries. Larger counts are cut to 256, so every byte index
    // stays inside the palette.
    int64_t entries = used == 0 || used > 256 ? 256 : used;
    // Each entry is B, G, R plus one spare byte in the 40-byte header, and B, G, R in the 12-byte
    // one.
    int64_t entrysize = header == 40 ? 4 : 3;
    int64_t start = 14 + header;
    if (len < start + entries * entrysize) return nullptr;
    for (int64_t i = 0; i < entries; i++) {
      const unsigned char* e = p + start + i * entrysize;
      palette[i] = e[0] | e[1] << 8 | e[2] << 16;
    }
  }
  // Rows are padded to 4 bytes. For example w 3 at 24 bits gives 9 bytes, rounded to 12; w 10 at 1
  // bit gives 2 bytes, rounded to 4.
  int64_t stride = ((w * bits + 7) / 8 + 3) & ~static_cast<int64_t>(3);
  if (len < offset + stride * h) return nullptr;

  char* pixels = new (std::nothrow) char[w * h * 4];
  if (!pixels) return nullptr;
  // A width of 0 has no pixel to walk (its height is bounded all the same).
  for (int64_t row = 0; w > 0 && row < h; row++) {
    const unsigned char* src = p + offset + row * stride;
    // Bottom-up files store the last row first: file row 0 goes to output row h - 1.
    unsigned char* dst = reinterpret_cast<unsigned char*>(pixels) + (topdown ? row : h - 1 - row) * w * 4;
    for (int64_t x = 0; x < w; x++, dst += 4) {
      switch (bits) {
        case 8: {
          uint32_t c = palette[src[x]];  // alpha 0
          dst[0] = static_cast<unsigned char>(c);
          dst[1] = static_cast<unsigned char>(c >> 8);
          dst[2] = static_cast<unsigned char>(c >> 16);
          dst[3] = 0;
          break;
        }
        case 24:
        case 32: {
          // At 32 bits the fourth byte is stepped over; alpha is always 255.
          const unsigned char* s = src + x * (bits / 8);
          dst[0] = s[0];
          dst[1] = s[1];
          dst[2] = s[2];
          dst[3] = 255;
          break;
        }
        default: {  // 1 bit: white or black, opaque
          // The leftmost pixel is the byte's top bit. For x 9 that is byte 1, shifted by 6.
          unsigned char v = (src[x >> 3] >> (7 - (x & 7))) & 1 ? 255 : 0;
          dst[0] = dst[1] = dst[2] = v;
          dst[3] = 255;
          break;
        }
      }
    }
  }
  *width = static_cast<int>(w);
  *height = static_cast<int>(h);
  // The caller owns the array, made with new[], of B, G, R, A bytes with the top row first.
  return pixels;
}
