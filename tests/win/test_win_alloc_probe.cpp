// The allocation probe of the Windows tests sees the codec libraries'
// requests: the limit tests rely on it to catch a decoder that allocates
// a hostile size before refusing it.
#include <gtest/gtest.h>
#include <png.h>

#include "alloc_probe.h"

TEST(WinAllocProbe, SeesTheCodecLibrariesRequests) {
  allocprobe::reset();
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  ASSERT_NE(nullptr, png);
  size_t seen = allocprobe::largest();
  png_destroy_read_struct(&png, nullptr, nullptr);
  EXPECT_GT(seen, 0u);
}
