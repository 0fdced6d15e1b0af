// The stream codecs' results are made in the heap: no buffer of the C
// library as large as a slice or its result is filled and copied at every
// call (such blocks go back to the system when freed, and each call would
// fault their pages in again). Each process native, and oggRead, given one
// large slice: the largest allocation of the call stays far below it, and
// the output is what the same input gives in small slices (or, for the MP3
// encoder, whose calls each end on a frame, what LAME makes of it at once;
// SoundTouch's windows fall where the slices put them).
#include <lame/lame.h>

#include <functional>
#include <string>
#include <vector>

#include "alloc_probe.h"
#include "sound_fixture.h"

namespace {

// LAME's frames of stereo PCM at 44100 Hz and 128 kbit/s in one call, as
// mp3eCreate 128 2 44100 44100 5 0 0 sets it up.
std::string lameonce(const std::string& pcm) {
  lame_t l = lame_init();
  lame_set_in_samplerate(l, 44100);
  lame_set_bWriteVbrTag(l, 0);
  lame_set_mode(l, STEREO);
  lame_set_num_channels(l, 2);
  lame_set_VBR(l, vbr_off);
  lame_set_brate(l, 128);
  lame_set_out_samplerate(l, 44100);
  lame_set_strict_ISO(l, 1);
  lame_set_quality(l, 5);
  EXPECT_EQ(0, lame_init_params(l));
  std::vector<short> s(pcm.size() / 2);
  for (size_t i = 0; i < s.size(); i++)
    s[i] = static_cast<short>(static_cast<unsigned char>(pcm[2 * i]) | (static_cast<unsigned char>(pcm[2 * i + 1]) << 8));
  int frames = static_cast<int>(s.size() / 2);
  std::vector<unsigned char> out(static_cast<size_t>(frames * 1.25 + 7200) * 2);
  int k = lame_encode_buffer_interleaved(l, s.data(), frames, out.data(), static_cast<int>(out.size()));
  EXPECT_GE(k, 0);
  int f = lame_encode_flush_nogap(l, out.data() + k, static_cast<int>(out.size()) - k);
  EXPECT_GE(f, 0);
  lame_close(l);
  return std::string(reinterpret_cast<char*>(out.data()), static_cast<size_t>(k + f));
}

}  // namespace

class CodecResultsTest : public SoundTest {
 protected:
  // The largest allocation of a process native given the whole of data;
  // its result in *out.
  size_t probed(const char* name, uint32_t obj, const std::string& data, Bytes* out) {
    EXPECT_EQ(0, m->push(obj));
    EXPECT_EQ(0, m->pushbinary(data.data(), static_cast<int>(data.size())));
    EXPECT_EQ(0, m->push(NIL));
    EXPECT_EQ(0, m->push(NIL));
    allocprobe::reset();
    EXPECT_EQ(0, nativecode(name)) << name;
    size_t largest = allocprobe::largest();
    *out = bytesof(m->get(0));
    m->drop(1);
    return largest;
  }
};

TEST_F(CodecResultsTest, LargeSlicesTakeNoBufferOfTheirSize) {
  const int big = 2 << 20;
  std::string pcm = sine(big / 4, 2, 440, 44100);
  // A stream of each codec, made in small slices.
  uint32_t ae = call("adpeCreate", {I(1)});
  std::string adps = sliced("adpeProcess", ae, pcm, {4096});
  m->drop(1);
  std::string mp3;
  for (std::string one = fixture("l3stereo.mp3"); mp3.size() < size_t(big) / 10;) mp3 += one;
  struct Case {
    const char* native;
    std::function<uint32_t()> create;  // the object, left on the stack
    std::string data;
    std::vector<int> small;  // the slicing that gives the same; none: not that
  } cases[] = {
      {"adpProcess", [&] { return call("adpCreate", {I(0)}); }, adps, {4093}},
      {"adpeProcess", [&] { return call("adpeCreate", {I(1)}); }, pcm, {4093}},
      {"mp3Process", [&] { return call("mp3Create", {}); }, mp3, {4093}},
      {"mp3eProcess", [&] { return call("mp3eCreate", {I(128), I(2), I(44100), I(44100), I(5), I(0), I(0)}); }, pcm, {}},
      {"sndtProcess", [&] { return call("sndtCreate", {I(1), FLOATTOVAL(20.0f), FLOATTOVAL(2.0f), I(0), I(0)}); }, pcm, {}},
      {"oggeProcess", [&] { return call("oggeCreate", {I(1), I(44100), I(4)}); }, pcm, {}},
  };
  for (Case& c : cases) {
    uint32_t obj = c.create();
    Bytes once;
    size_t largest = probed(c.native, obj, c.data, &once);
    ASSERT_TRUE(once) << c.native;
    if (allocprobe::available()) {
      EXPECT_LT(largest, std::max(c.data.size(), once->size()) / 8) << c.native;
    }
    m->drop(1);
    if (!c.small.empty()) {
      uint32_t again = c.create();
      EXPECT_TRUE(*once == sliced(c.native, again, c.data, c.small)) << c.native;
      m->drop(1);
    } else if (!strcmp(c.native, "mp3eProcess")) {
      EXPECT_TRUE(*once == lameonce(pcm)) << c.native;
    }
  }
}

// A large read is decoded into the result string itself.
TEST_F(CodecResultsTest, LargeOggReadTakesNoBufferOfItsSize) {
  const int frames = 44100 * 12;  // 2 MiB of PCM, more than the decoder keeps from its count
  std::string pcm = sine(frames, 2, 440, 44100);
  uint32_t e = call("oggeCreate", {I(1), I(44100), I(4)});
  std::string stream = sliced("oggeProcess", e, pcm, {1 << 16});
  stream += *finish("oggeDestroy", e);
  m->drop(1);
  std::string small;
  for (int read = 0; read < 2; read++) {
    uint32_t t = call("oggCreate", {string(stream)});
    uint32_t d = TABGET(VALTOPNT(t), 0);
    ASSERT_EQ(I(frames), TABGET(VALTOPNT(t), 3));
    if (read == 0) {
      for (Bytes r; (r = bytesof(call("oggRead", {d, I(4093)}))) && !r->empty(); m->drop(1)) small += *r;
      m->drop(1);
    } else {
      allocprobe::reset();
      EXPECT_EQ(0, m->push(d));
      EXPECT_EQ(0, m->push(I(frames + 100)));
      EXPECT_EQ(0, nativecode("oggRead"));
      size_t largest = allocprobe::largest();
      uint32_t all = m->get(0);
      ASSERT_NE(NIL, all);
      EXPECT_TRUE(small == str(all));
      if (allocprobe::available()) {
        EXPECT_LT(largest, small.size() / 8);
      }
      m->drop(1);
      EXPECT_EQ("", *bytesof(call("oggRead", {d, I(10)})));
      m->drop(1);
    }
    m->drop(1);
  }
  EXPECT_EQ(size_t(frames) * 4, small.size());
}
