// Sound codec natives through NativeCalls: the four codec libraries
// registered, stream calls that leave nothing behind on the stack, committed
// sound files and generated PCM.
#ifndef NYD_TEST_SOUND_FIXTURE_H
#define NYD_TEST_SOUND_FIXTURE_H

#include <cmath>
#include <cstdint>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "adp_natives.h"
#include "mp3_natives.h"
#include "native_fixture.h"
#include "ogg_natives.h"
#include "sndt_natives.h"

using Bytes = std::optional<std::string>;  // a string result, or nothing for nil

class SoundTest : public NativeTest {
 protected:
  void SetUp() override {
    NativeTest::SetUp();
    void* obj = nullptr;
    ASSERT_EQ(0, nydoggInit(nullptr, m, &obj));
    ASSERT_EQ(0, nydmp3Init(nullptr, m, &obj));
    ASSERT_EQ(0, nydadpInit(nullptr, m, &obj));
    ASSERT_EQ(0, nydsndtInit(nullptr, m, &obj));
  }

  Bytes bytesof(uint32_t w) {
    if (w == NIL) return std::nullopt;
    return str(w);
  }

  // A native whose arguments are words; its result is left on the stack.
  uint32_t call(const char* name, std::initializer_list<uint32_t> args) { return callnative(name, args); }

  // A native of (object, data, start, length), its string result taken off
  // the stack. A nil start or length is passed as NIL.
  Bytes process(const char* name, uint32_t obj, const std::string& data, uint32_t start = NIL,
                uint32_t length = NIL) {
    EXPECT_EQ(0, m->push(obj));
    EXPECT_EQ(0, m->pushbinary(data.data(), static_cast<int>(data.size())));
    EXPECT_EQ(0, m->push(start));
    EXPECT_EQ(0, m->push(length));
    EXPECT_EQ(0, nativecode(name)) << name;
    Bytes r = bytesof(m->get(0));
    m->drop(1);
    return r;
  }
  // A one-argument native with a string result, taken off the stack.
  Bytes finish(const char* name, uint32_t obj) {
    Bytes r = bytesof(callnative(name, {obj}));
    m->drop(1);
    return r;
  }

  // Feeds data in slices of the given sizes (the last size repeats) and
  // joins every result.
  std::string sliced(const char* name, uint32_t obj, const std::string& data, const std::vector<int>& sizes) {
    std::string all;
    size_t at = 0;
    for (size_t i = 0; at < data.size(); i++) {
      size_t n = static_cast<size_t>(sizes[i < sizes.size() ? i : sizes.size() - 1]);
      if (n > data.size() - at) n = data.size() - at;
      Bytes r = process(name, obj, data.substr(at, n));
      if (r) all += *r;
      at += n;
    }
    return all;
  }

  static std::string fixture(const std::string& name) {
    std::string path = std::string(NYD_TEST_FIXTURES) + "/sound/" + name;
    std::ifstream f(path, std::ios::binary);
    EXPECT_TRUE(f.good()) << path;
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  }

  // 16-bit little-endian PCM.
  static std::string pcm(const std::vector<int>& samples) {
    std::string s;
    for (int v : samples) {
      s += static_cast<char>(v & 255);
      s += static_cast<char>((v >> 8) & 255);
    }
    return s;
  }
  static std::vector<int> samples(const std::string& bytes) {
    std::vector<int> v;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
      v.push_back(static_cast<int16_t>(static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8)));
    return v;
  }
  // frames of a sine (every channel the same tone, a little shifted).
  static std::string sine(int frames, int channels, double hz, int rate, double amplitude = 12000) {
    std::vector<int> v;
    for (int i = 0; i < frames; i++)
      for (int c = 0; c < channels; c++)
        v.push_back(static_cast<int>(std::lround(amplitude * std::sin(2 * M_PI * hz * (i + 7 * c) / rate))));
    return pcm(v);
  }
};

#endif
