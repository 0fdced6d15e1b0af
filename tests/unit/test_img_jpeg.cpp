// The JPEG codec: decoding to four bytes a pixel, round trips, truncated and
// empty input, greyscale and CMYK files, and the chunks of the destination.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "image_fixture.h"
#include "img_jpegio.h"
#include "imgcodecs.h"
#include "prodbuffer.h"

using namespace imgtest;

namespace {

// Encodes w x h pixels of four bytes each through a fresh Prodbuffer and copies its bytes out, so
// every call returns an independent file.
std::string encode(const std::string& px, int w, int h, int quality) {
  Prodbuffer out;
  stdmakeJpg(nullptr, &out, px.data(), w, h, quality);
  return std::string(out.getstart(), out.getsize());
}

// Returns a new[] buffer of w * h four-byte pixels, which each test frees with delete[], or null
// on failure.
char* decode(const std::string& file, int* w, int* h) {
  return stdloadJpg(nullptr, file.data(), static_cast<int>(file.size()), w, h);
}

// Pseudo-random pixels, so the encoding is not tiny.
std::string noise(int n) {
  std::vector<uint32_t> argb;
  uint32_t seed = 99;
  // Each step feeds the previous value back into a linear congruential update, so neighbouring
  // pixels differ and the alpha byte varies too.
  for (int i = 0; i < n; i++) argb.push_back(seed = seed * 1664525 + 1013904223);
  return pixels(argb);
}

// Appends each chunk handed over by the destination to the vector behind user and returns the
// whole length it was given.
int recordchunk(void* user, const char* data, int length) {
  auto* chunks = static_cast<std::vector<std::string>*>(user);
  chunks->emplace_back(data, length);
  return length;
}

// A file written by libjpeg through the callback destination: samples of the
// given colour space, and a comment of `comment` bytes.
std::vector<std::string> makejpeg(int w, int h, int components, J_COLOR_SPACE space, size_t comment) {
  std::vector<std::string> chunks;
  jpeg_compress_struct cinfo;
  jpeg_error_mgr jerr;
  // The error manager is attached before jpeg_create_compress, as libjpeg requires.
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_compress(&cinfo);
  nydjpeg_callback_dest(&cinfo, recordchunk, &chunks);
  cinfo.image_width = w;
  cinfo.image_height = h;
  cinfo.input_components = components;
  cinfo.in_color_space = space;
  // Called after the colour space is set, because libjpeg picks its defaults from in_color_space.
  jpeg_set_defaults(&cinfo);
  jpeg_start_compress(&cinfo, TRUE);
  // A zero size writes no COM marker at all.
  if (comment) {
    std::string text(comment, 'c');
    jpeg_write_marker(&cinfo, JPEG_COM, reinterpret_cast<const JOCTET*>(text.data()), static_cast<unsigned>(comment));
  }
  std::vector<JSAMPLE> row(static_cast<size_t>(w) * components);
  for (int y = 0; y < h; y++) {
    // Row values stay small: for y = 2 and i = 10 the sample is 40 + 6 + 3 = 49.
    for (size_t i = 0; i < row.size(); i++) row[i] = static_cast<JSAMPLE>(40 + y * 3 + i % 7);
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  // Finishing flushes what libjpeg still holds, so the last, shorter chunk reaches recordchunk
  // here.
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  return chunks;
}

std::string joined(const std::vector<std::string>& chunks) {
  std::string s;
  for (const std::string& c : chunks) s += c;
  return s;
}

TEST(Jpeg, DecodesToOpaquePixels) {
  std::string file = encode(pixels({0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x000000, 0x808080}), 3, 2, 90);
  ASSERT_FALSE(file.empty());
  int w = 0, h = 0;
  char* p = decode(file, &w, &h);
  ASSERT_NE(nullptr, p);
  EXPECT_EQ(3, w);
  EXPECT_EQ(2, h);
  // The top byte is alpha; JPEG carries none, so each decoded pixel must come back fully opaque.
  for (int i = 0; i < 6; i++) EXPECT_EQ(0xFFu, pixel(p, i) >> 24) << i;
  delete[] p;
}

TEST(Jpeg, UniformColourRoundTrip) {
  const uint32_t colour = 0x3C82C8;  // R 60, G 130, B 200
  std::string file = encode(pixels(std::vector<uint32_t>(16 * 8, colour)), 16, 8, 75);
  int w = 0, h = 0;
  char* p = decode(file, &w, &h);
  ASSERT_NE(nullptr, p);
  ASSERT_EQ(16 * 8, w * h);
  for (int i = 0; i < w * h; i++) {
    uint32_t v = pixel(p, i);
    EXPECT_EQ(0xFFu, v >> 24);
    // Shifts 0, 8 and 16 check each of the three colour bytes, allowing a difference of 3 from
    // lossy coding.
    for (int shift = 0; shift < 24; shift += 8)
      EXPECT_LE(abs(static_cast<int>((v >> shift) & 255) - static_cast<int>((colour >> shift) & 255)), 3) << i;
  }
  delete[] p;
}

// Without a machine's terminal, errors go to standard error, never to
// standard output.
TEST(Jpeg, EmptyInputIsAnError) {
  int w, h;
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  // Both the empty and the garbage input fail, each writing one line to standard error.
  char* p = stdloadJpg(nullptr, "", 0, &w, &h);
  char* q = stdloadJpg(nullptr, "not a jpeg at all", 17, &w, &h);
  // Flushed so anything buffered for standard output lands in the capture before it is read.
  fflush(stdout);
  std::string errors = testing::internal::GetCapturedStderr();
  EXPECT_EQ("", testing::internal::GetCapturedStdout());
  EXPECT_EQ(nullptr, p);
  EXPECT_EQ(nullptr, q);
  EXPECT_EQ("jpg_error_exit\njpg_error_exit\n", errors);
}

TEST(Jpeg, TruncatedFileGivesTheFullImage) {
  std::string file = encode(noise(64 * 48), 64, 48, 80);
  // Noise keeps the file above 2000 bytes, so half of it cuts into the scan data rather than the
  // headers.
  ASSERT_GT(file.size(), 2000u);
  int w = 0, h = 0;
  char* p = stdloadJpg(nullptr, file.data(), static_cast<int>(file.size() / 2), &w, &h);
  ASSERT_NE(nullptr, p);
  EXPECT_EQ(64, w);
  EXPECT_EQ(48, h);
  delete[] p;
}

TEST(Jpeg, ChunksOfTheDestination) {
  // The comment pads the file to exactly 5000 bytes.
  size_t plain = joined(makejpeg(8, 8, 3, JCS_RGB, 0)).size();
  // A COM marker adds 4 bytes beyond its text, the marker and its length, so a comment of 5000 -
  // plain - 4 bytes makes 5000 in all, split as 4096 + 904.
  ASSERT_LT(plain + 4, 5000u);
  std::vector<std::string> chunks = makejpeg(8, 8, 3, JCS_RGB, 5000 - plain - 4);
  ASSERT_EQ(2u, chunks.size());
  EXPECT_EQ(4096u, chunks[0].size());
  EXPECT_EQ(904u, chunks[1].size());

  // stdmakeJpg hands them to the Prodbuffer, replacing what it held.
  Prodbuffer out;
  // Had "old" been kept, the file would not start with the FF D8 checked below.
  out.addstr("old", 3);
  std::string px = noise(64 * 64);
  stdmakeJpg(nullptr, &out, px.data(), 64, 64, 90);
  ASSERT_GT(out.getsize(), 4096);
  EXPECT_EQ('\xFF', out.getstart()[0]);
  EXPECT_EQ('\xD8', out.getstart()[1]);
  EXPECT_EQ(encode(px, 64, 64, 90), std::string(out.getstart(), out.getsize()));
}

TEST(Jpeg, EncoderFailureLeavesTheBufferEmpty) {
  Prodbuffer out;
  out.addstr("old", 3);
  testing::internal::CaptureStderr();
  // A 0 x 0 image fails to encode; the buffer ends at size 0, not the 3 bytes it held.
  stdmakeJpg(nullptr, &out, "", 0, 0, 75);
  EXPECT_EQ("jpg_error_exit\n", testing::internal::GetCapturedStderr());
  EXPECT_EQ(0, out.getsize());
}

TEST(Jpeg, GreyscaleIsWidenedAndCmykRefused) {
  std::string grey = joined(makejpeg(5, 3, 1, JCS_GRAYSCALE, 0));
  int w = 0, h = 0;
  char* p = decode(grey, &w, &h);
  ASSERT_NE(nullptr, p);
  EXPECT_EQ(5, w);
  EXPECT_EQ(3, h);
  for (int i = 0; i < 15; i++) {
    uint32_t v = pixel(p, i);
    // Greyscale is widened by copying the one sample into all three colour bytes.
    EXPECT_EQ(v & 255, (v >> 8) & 255) << i;
    EXPECT_EQ(v & 255, (v >> 16) & 255) << i;
    EXPECT_EQ(0xFFu, v >> 24);
  }
  delete[] p;
  // Refused as every other JPEG that gives no image: with the warning.
  std::string cmyk = joined(makejpeg(5, 3, 4, JCS_CMYK, 0));
  testing::internal::CaptureStderr();
  // The CMYK file yields no image and the same single warning line as other failures.
  EXPECT_EQ(nullptr, decode(cmyk, &w, &h));
  EXPECT_EQ("jpg_error_exit\n", testing::internal::GetCapturedStderr());
}

TEST(Jpeg, SampleFile) {
  std::string data = sample("rgb43.jpg");
  int w = 0, h = 0;
  char* p = decode(data, &w, &h);
  ASSERT_NE(nullptr, p);
  ASSERT_EQ(4, w);
  ASSERT_EQ(3, h);
  // A photograph codec: colours come back near, not equal.
  for (int i = 0; i < 12; i++) {
    // The summed error over the three colour bytes must stay under 24 against the reference
    // colours.
    uint32_t v = pixel(p, i), c = sample43()[i];
    int err = 0;
    for (int shift = 0; shift < 24; shift += 8)
      err += abs(static_cast<int>((v >> shift) & 255) - static_cast<int>((c >> shift) & 255));
    EXPECT_LT(err, 24) << i;
  }
  delete[] p;
}

}  // namespace
