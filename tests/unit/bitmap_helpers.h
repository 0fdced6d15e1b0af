// Helpers for the bitmap tests: bitmaps made without a heap, pixel access
// and the set of pixels that a drawing painted.
#ifndef NYD_TEST_BITMAP_HELPERS_H
#define NYD_TEST_BITMAP_HELPERS_H

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <set>
#include <utility>

#include "win_bitmap.h"

using Pix = std::pair<int, int>;  // (x, y)
using PixSet = std::set<Pix>;

class BitmapTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { initcolortab(); }

  // A bitmap erased to one colour with alpha 255.
  static std::unique_ptr<Nydbitmap> make(int w, int h, int colour = 0) {
    auto b = std::make_unique<Nydbitmap>(nullptr, w, h);
    b->erase(colour);
    return b;
  }
  static unsigned char* px(Nydbitmap* b, int x, int y) { return b->row(y) + 4 * x; }
  static int colour(Nydbitmap* b, int x, int y) {
    unsigned char* p = px(b, x, y);
    return p[0] | (p[1] << 8) | (p[2] << 16);
  }
  static int alpha(Nydbitmap* b, int x, int y) { return px(b, x, y)[3]; }
  static void set(Nydbitmap* b, int x, int y, int colour, int a = 255) {
    unsigned char* p = px(b, x, y);
    p[0] = (unsigned char)colour;
    p[1] = (unsigned char)(colour >> 8);
    p[2] = (unsigned char)(colour >> 16);
    p[3] = (unsigned char)a;
  }
  // The pixels whose colour is not `ground`.
  static PixSet painted(Nydbitmap* b, int ground = 0) {
    PixSet s;
    for (int y = 0; y < b->height; y++)
      for (int x = 0; x < b->width; x++)
        if (colour(b, x, y) != ground) s.insert({x, y});
    return s;
  }
  // FNV-1a of the painted pixels' indices (y * width + x + 1), in row
  // order, carried on from sum: checksums of pictures taken from old code.
  static uint32_t paintsum(Nydbitmap* b, uint32_t sum = 2166136261u) {
    for (int y = 0; y < b->height; y++)
      for (int x = 0; x < b->width; x++)
        if (colour(b, x, y)) sum = (sum ^ (uint32_t)(y * b->width + x + 1)) * 16777619u;
    return sum;
  }
  static PixSet rect(int x0, int y0, int x1, int y1) {  // inclusive
    PixSet s;
    for (int y = y0; y <= y1; y++)
      for (int x = x0; x <= x1; x++) s.insert({x, y});
    return s;
  }
};

#endif
