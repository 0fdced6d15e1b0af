// MP3 natives: decoding in any slicing, CBR encoding.
#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "mp3codec.h"
#include "sound_fixture.h"

class Mp3Test : public SoundTest {
 protected:
  int info(const char* name, uint32_t d) {
    uint32_t w = call(name, {d});
    m->drop(1);
    return w == NIL ? -999 : VALTOINT(w);
  }
  std::string decode(const std::string& stream, const std::vector<int>& sizes, int* channels, int* freq) {
    uint32_t d = call("mp3Create", {});
    std::string out = sliced("mp3Process", d, stream, sizes);
    *channels = info("mp3Stereo", d);
    *freq = info("mp3Freq", d);
    m->drop(1);
    return out;
  }
};

TEST_F(Mp3Test, AnySlicingGivesTheSamePcm) {
  struct {
    const char* file;
    int channels, freq, framesamples;
    double seconds;
  } files[] = {
      {"l3stereo.mp3", 2, 0, 1152, 0.25},
      {"l3mono22.mp3", 1, 3, 576, 0.3},
      {"l2stereo.mp2", 2, 1, 1152, 0.25},
  };
  std::mt19937 rng(33);
  for (auto& f : files) {
    std::string stream = fixture(f.file);
    int channels, freq;
    std::string whole = decode(stream, {static_cast<int>(stream.size())}, &channels, &freq);
    EXPECT_EQ(f.channels, channels) << f.file;
    EXPECT_EQ(f.freq, freq) << f.file;
    size_t framebytes = static_cast<size_t>(2 * f.channels * f.framesamples);
    EXPECT_EQ(0u, whole.size() % framebytes) << f.file;
    int rate[] = {44100, 48000, 32000, 22050};
    EXPECT_GE(whole.size(), static_cast<size_t>(f.seconds * rate[f.freq]) * 2 * f.channels) << f.file;
    std::vector<std::vector<int>> slicings = {{1}, {417}, {2, 1000, 3, 7}};
    std::vector<int> random;
    for (int k = 0; k < 300; k++) random.push_back(1 + static_cast<int>(rng() % 300));
    slicings.push_back(random);
    for (auto& sizes : slicings) {
      std::string out = decode(stream, sizes, &channels, &freq);
      EXPECT_TRUE(out == whole) << f.file << " slices of " << sizes[0];
      EXPECT_EQ(f.channels, channels);
    }
  }
}

TEST_F(Mp3Test, Decoder) {
  std::string stream = fixture("l2stereo.mp2");
  uint32_t d = call("mp3Create", {});
  EXPECT_EQ(0, info("mp3Stereo", d));
  EXPECT_EQ(0, info("mp3Freq", d));
  // Layer II at 48 kHz and 64 kbit/s: 192 bytes a frame. The first frame
  // comes out once the next frame's sync word is there too.
  EXPECT_EQ(std::nullopt, process("mp3Process", d, stream, I(0), I(96)));
  EXPECT_EQ(std::nullopt, process("mp3Process", d, stream, I(96), I(96)));
  Bytes first = process("mp3Process", d, stream, I(192), I(2));
  ASSERT_TRUE(first);
  EXPECT_EQ(1152u * 4, first->size());
  EXPECT_EQ(2, info("mp3Stereo", d));
  EXPECT_EQ(1, info("mp3Freq", d));
  // Later frames come out as soon as they are whole.
  EXPECT_EQ(std::nullopt, process("mp3Process", d, stream, I(194), I(100)));
  EXPECT_EQ(1152u * 4, process("mp3Process", d, stream, I(294), I(90))->size());
  EXPECT_EQ(std::nullopt, process("mp3Process", d, stream, I(-1)));
  EXPECT_EQ(std::nullopt, process("mp3Process", d, stream, I(0), I(-1)));
  EXPECT_EQ(std::nullopt, process("mp3Process", d, stream, I(static_cast<int>(stream.size()) + 1)));
  EXPECT_EQ(d, call("mp3Destroy", {d}));
  EXPECT_EQ(-999, info("mp3Stereo", d));
  EXPECT_EQ(-999, info("mp3Freq", d));
  EXPECT_EQ(std::nullopt, process("mp3Process", d, stream));
  EXPECT_EQ(d, call("mp3Destroy", {d}));
  EXPECT_EQ(NIL, call("mp3Destroy", {NIL}));
  // Junk ends a call quietly; a good stream after it still decodes.
  d = call("mp3Create", {});
  std::string log = messages(-1, [&] {
    EXPECT_EQ(std::nullopt, process("mp3Process", d, std::string(5000, '\xff')));
    process("mp3Process", d, std::string(300, '\0') + stream);
  });
  EXPECT_EQ("", log);
}

TEST_F(Mp3Test, Encoder) {
  std::string in = sine(4410, 2, 440, 44100);
  auto encode = [&](uint32_t channels, const std::vector<int>& sizes, const std::string& pcmin) {
    uint32_t e = call("mp3eCreate", {I(128), channels, I(44100), I(44100), I(5), I(0), I(0)});
    EXPECT_NE(NIL, e);
    std::string out = sliced("mp3eProcess", e, pcmin, sizes);
    Bytes tail = finish("mp3eDestroy", e);
    if (tail) out += *tail;
    EXPECT_EQ(std::nullopt, finish("mp3eDestroy", e));
    EXPECT_EQ(std::nullopt, process("mp3eProcess", e, pcmin));
    m->drop(1);
    return out;
  };
  std::string whole = encode(I(2), {static_cast<int>(in.size())}, in);
  int channels, freq;
  std::string back = decode(whole, {static_cast<int>(whole.size())}, &channels, &freq);
  EXPECT_EQ(2, channels);
  EXPECT_EQ(0, freq);
  EXPECT_GE(back.size(), in.size());
  // Each call ends on a frame boundary, so two calls differ from one.
  EXPECT_NE(whole, encode(I(2), {8000}, in));
  // Stereo is every channel count but 1.
  for (uint32_t c : {NIL, I(0), I(2), I(1)}) {
    decode(encode(c, {100000}, c == I(1) ? sine(4410, 1, 440, 44100) : in), {100000}, &channels, &freq);
    EXPECT_EQ(c == I(1) ? 1 : 2, channels) << VALTOINT(c);
  }
  // An odd start goes down to the even byte below it.
  uint32_t e1 = call("mp3eCreate", {I(64), I(1), I(44100), I(44100), I(5), I(0), I(0)});
  uint32_t e2 = call("mp3eCreate", {I(64), I(1), I(44100), I(44100), I(5), I(0), I(0)});
  std::string mono = sine(2000, 1, 440, 44100);
  EXPECT_EQ(process("mp3eProcess", e1, mono, I(0), I(3000)), process("mp3eProcess", e2, mono, I(1), I(3001)));
}

TEST_F(Mp3Test, ForgetTraces) {
  call("mp3Create", {});
  call("mp3eCreate", {I(64), I(1), I(44100), I(44100), I(5), I(0), I(0)});
  m->drop(2);
  std::string out = messages(4, [&] { m->fullGC(); m->fullGC(); });
  EXPECT_NE(std::string::npos, out.find("Forget mp3 ")) << out;
  EXPECT_NE(std::string::npos, out.find("Forget mp3e ")) << out;
}

// Bytes that are not MPEG, in slices of any size: the decoder holds back
// no more than a frame and a header, and is called only for what can be a
// frame; junk never reaches it. Junk cut into well-formed frames does, a
// bounded number of calls per frame or slice.
TEST(Mp3Decode, JunkStaysBounded) {
  std::mt19937 rng(5);
  std::string random(1 << 18, '\0');
  for (char& c : random) c = static_cast<char>(rng() & 255);
  // Layer III, 128 kbit/s, 44100 Hz: 417 bytes a frame.
  std::string framed = random.substr(0, 417 * 400);
  for (size_t at = 0; at < framed.size(); at += 417) framed.replace(at, 4, "\xff\xfb\x90\x00");
  struct {
    std::string junk;
    int64_t frames;  // the decoder may be called for these
  } cases[] = {
      {random, 0}, {std::string(1 << 18, '\xff'), 0}, {std::string(1 << 18, '\0'), 0}, {framed, 400}};
  for (auto& c : cases) {
    for (int slice : {1, 100, 4096, 70000, 1 << 18}) {
      Mp3decode d;
      int64_t most = 0, slices = 0;
      for (size_t at = 0; at < c.junk.size(); at += static_cast<size_t>(slice), slices++) {
        int n = static_cast<int>(std::min(c.junk.size() - at, static_cast<size_t>(slice)));
        d.process(c.junk.data() + at, n);
        most = std::max(most, d.held());
      }
      EXPECT_LE(most, 2880 + 4) << slice;
      EXPECT_LE(d.calls(), c.frames ? 3 * (slices + c.frames) : 0) << slice;
    }
  }
}

// A real stream behind junk, fed in small slices, still decodes whole.
TEST_F(Mp3Test, StreamAfterJunkInSmallSlices) {
  std::mt19937 rng(6);
  std::string junk(200000, '\0');
  for (char& c : junk) c = static_cast<char>(rng() & 255);
  for (const char* file : {"l3stereo.mp3", "l2stereo.mp2"}) {
    std::string stream = fixture(file);
    int channels, freq;
    std::string whole = decode(stream, {static_cast<int>(stream.size())}, &channels, &freq);
    for (int slice : {100, 1000}) {
      std::string out = decode(junk + stream, {slice}, &channels, &freq);
      EXPECT_TRUE(out == whole) << file << " in slices of " << slice;
    }
  }
}
