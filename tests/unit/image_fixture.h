// Helpers of the image codec tests: little-endian byte builders, committed
// sample files, and pixel buffers compared as B, G, R, A quadruples.
#ifndef NYD_TEST_IMAGE_FIXTURE_H
#define NYD_TEST_IMAGE_FIXTURE_H

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace imgtest {

inline void put16(std::string& s, uint32_t v) {
  s += static_cast<char>(v & 255);
  s += static_cast<char>((v >> 8) & 255);
}
inline void put32(std::string& s, uint32_t v) {
  put16(s, v & 0xFFFF);
  put16(s, v >> 16);
}

// A committed sample file of tests/unit/fixtures/images.
inline std::string sample(const char* name) {
  std::ifstream f(std::string(NYD_TEST_FIXTURES) + "/images/" + name, std::ios::binary);
  EXPECT_TRUE(f.good()) << name;
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// The 4 x 3 image of the committed samples, 0xRRGGBB, rows top-down.
inline const std::vector<uint32_t>& sample43() {
  static const std::vector<uint32_t> c = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x000000, 0x0A141E,
                                          0xC86432, 0x808080, 0xFFFF00, 0x00FFFF, 0xFF00FF, 0x010203};
  return c;
}

// Pixel i of a B, G, R, A buffer as 0xAARRGGBB.
inline uint32_t pixel(const char* p, size_t i) {
  const unsigned char* q = reinterpret_cast<const unsigned char*>(p) + 4 * i;
  return q[0] | q[1] << 8 | q[2] << 16 | static_cast<uint32_t>(q[3]) << 24;
}

// A buffer of B, G, R, A pixels from 0xAARRGGBB words.
inline std::string pixels(const std::vector<uint32_t>& argb) {
  std::string s;
  for (uint32_t v : argb) put32(s, v);
  return s;
}

// The colours (alpha dropped) of a buffer of n pixels.
inline std::vector<uint32_t> colours(const char* p, size_t n) {
  std::vector<uint32_t> v;
  for (size_t i = 0; i < n; i++) v.push_back(pixel(p, i) & 0xFFFFFF);
  return v;
}

}  // namespace imgtest

#endif
