// SoundTouch natives: stretching, pitch, tempo detection.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "sndtouch.h"
#include "stdlib_native.h"
#include "sound_fixture.h"

class SndtTest : public SoundTest {
 protected:
  // Everything a stretcher gives for the input fed in 5000-byte slices.
  std::string stretch(int stereo, float tempo, float pitch, const std::string& in) {
    uint32_t s = call("sndtCreate", {I(stereo), F(tempo), F(pitch), I(1), I(1)});
    std::string out = sliced("sndtProcess", s, in, {5000});
    Bytes tail = finish("sndtDestroy", s);
    if (tail) out += *tail;
    EXPECT_EQ(std::nullopt, finish("sndtDestroy", s));
    m->drop(1);
    return out;
  }
  uint32_t bpm(const std::string& data, uint32_t stereo, uint32_t rate) {
    uint32_t w = call("sndtBpm", {string(data), stereo, rate});
    m->drop(2);
    return w;
  }
};

TEST(SndtSample, ClippedConversion) {
  struct {
    float f;
    int s;
  } cases[] = {{0.0f, 0},       {0.5f, 16383},     {-0.5f, -16383}, {1.0f, 32767},
               {-1.0f, -32767}, {1.5f, 32767},     {-1.5f, -32768}, {1e30f, 32767},
               {-1e30f, -32768}, {std::numeric_limits<float>::quiet_NaN(), 0}};
  for (auto& c : cases) EXPECT_EQ(c.s, sndtsample(c.f)) << c.f;
}

TEST_F(SndtTest, DenormalFloatsSurviveTheLibrary) {
  // Loading SoundTouch must not leave denormals flushed to zero.
  std::string in = sine(3000, 1, 440, 44100, 8000);
  stretch(0, 10, 1, in);
  volatile float tiny = std::numeric_limits<float>::denorm_min();
  volatile float one = 1.0f;
  EXPECT_NE(0.0f, tiny * one);
  EXPECT_GT(1.0f / tiny, 1e38f);
}

TEST_F(SndtTest, OutputLengthFollowsTheTempo) {
  for (int stereo : {0, 1}) {
    int channels = stereo ? 2 : 1;
    std::string in = sine(44100, channels, 440, 44100, 8000);
    struct {
      float tempo;
      double ratio;
    } cases[] = {{0, 1.0}, {100, 0.5}, {-50, 2.0}};
    for (auto& c : cases) {
      size_t out = stretch(stereo, c.tempo, 0, in).size();
      EXPECT_NEAR(in.size() * c.ratio, static_cast<double>(out), in.size() * c.ratio * 0.01)
          << stereo << " " << c.tempo;
      EXPECT_EQ(0u, out % (2 * channels));
    }
  }
  // A pitch change keeps the length.
  std::string in = sine(22050, 1, 440, 44100, 8000);
  EXPECT_NEAR(static_cast<double>(in.size()), static_cast<double>(stretch(0, 0, 5, in).size()), in.size() * 0.01);
}

TEST_F(SndtTest, StreamRules) {
  std::string in = sine(3000, 1, 440, 44100, 8000);
  uint32_t s = call("sndtCreate", {I(0), F(0), F(0), I(0), I(0)});
  // The first samples are held back for the windows.
  EXPECT_EQ(std::nullopt, process("sndtProcess", s, in.substr(0, 200)));
  EXPECT_EQ(std::nullopt, process("sndtProcess", s, in, I(-1)));
  EXPECT_EQ(std::nullopt, process("sndtProcess", s, in, I(0), I(-1)));
  EXPECT_EQ(std::nullopt, process("sndtProcess", s, in, I(static_cast<int>(in.size()) + 1)));
  EXPECT_EQ(s, call("sndtTransp", {s, F(2)}));
  EXPECT_EQ(s, call("sndtStretch", {s, F(10)}));
  EXPECT_EQ(NIL, call("sndtTransp", {NIL, F(2)}));
  EXPECT_EQ(NIL, call("sndtStretch", {NIL, F(2)}));
  EXPECT_TRUE(finish("sndtDestroy", s));
  EXPECT_EQ(s, call("sndtStretch", {s, F(2)}));
  EXPECT_EQ(std::nullopt, process("sndtProcess", s, in));
  EXPECT_EQ(std::nullopt, finish("sndtDestroy", NIL));

  // A last odd byte is dropped: two stretchers, one given it, agree.
  EXPECT_EQ(stretch(0, 0, 0, in.substr(0, 4001)), stretch(0, 0, 0, in.substr(0, 4000)));
  EXPECT_EQ(stretch(1, 0, 0, in.substr(0, 4002)), stretch(1, 0, 0, in.substr(0, 4000)));
}

TEST_F(SndtTest, SettingsStayWhereSoundTouchWorks) {
  // Unlimited, these run forever or crash; limited, they end.
  std::string in = sine(4000, 1, 440, 44100, 8000);
  EXPECT_NEAR(in.size() * 20.0, stretch(0, -100, 0, in).size(), in.size() * 0.5);
  EXPECT_NEAR(in.size() * 20.0, stretch(0, -1e9f, 0, in).size(), in.size() * 0.5);
  EXPECT_NEAR(in.size(), stretch(0, 0, 1000, in).size(), in.size() * 0.1);
  EXPECT_NEAR(in.size(), stretch(0, 0, -1000, in).size(), in.size() * 0.1);
  EXPECT_NEAR(in.size(), stretch(0, std::numeric_limits<float>::quiet_NaN(), 0, in).size(), in.size() * 0.1);
  uint32_t s = call("sndtCreate", {I(0), F(0), F(0), I(0), I(0)});
  call("sndtStretch", {s, F(-100)});
  call("sndtTransp", {s, F(-1000)});
  process("sndtProcess", s, in);
  EXPECT_TRUE(finish("sndtDestroy", s));
}

TEST_F(SndtTest, TheSecondTypeName) {
  // The twelve-argument create answers nil with the stack as expected.
  EXPECT_EQ(NIL, call("zupraCreate", {I(1), I(2), I(3), F(1), F(2), F(3), F(4), F(5), I(1), I(2), I(3), I(4)}));
  uint32_t s = call("sndtCreate", {I(1), F(0), F(0), I(0), I(0)});
  EXPECT_EQ(s, call("zupraTransp", {s, F(1)}));
  EXPECT_EQ(s, call("zupraStretch", {s, F(1)}));
  EXPECT_EQ(std::nullopt, process("zupraProcess", s, std::string(100, '\0')));
  EXPECT_TRUE(finish("zupraDestroy", s));
}

TEST_F(SndtTest, TempoDetection) {
  // Four seconds of clicks at 120 beats per minute, 11025 Hz.
  const int rate = 11025;
  std::vector<int> v(static_cast<size_t>(rate * 4), 0);
  for (size_t beat = 0; beat < v.size(); beat += rate / 2)
    for (size_t i = 0; i < rate / 40 && beat + i < v.size(); i++)
      v[beat + i] = static_cast<int>(20000 * std::sin(i * 0.9) * std::exp(-(i / (rate / 200.0))));
  uint32_t w = bpm(pcm(v), I(0), I(rate));
  ASSERT_NE(NIL, w);
  EXPECT_NEAR(120.0, NATFLOAT(w), 3.0);
  EXPECT_EQ(0u, w & 1);
  // The same clicks in stereo.
  std::vector<int> st;
  for (int s : v) st.insert(st.end(), {s, s});
  w = bpm(pcm(st), I(1), I(rate));
  ASSERT_NE(NIL, w);
  EXPECT_NEAR(120.0, NATFLOAT(w), 3.0);
  // Silence, nil data, rates the detector cannot work at.
  EXPECT_EQ(NIL, bpm(std::string(20000, '\0'), I(0), I(rate)));
  EXPECT_EQ(NIL, call("sndtBpm", {NIL, I(0), I(rate)}));
  m->drop(1);
  for (int bad : {0, -44100, 100}) EXPECT_EQ(NIL, bpm(pcm(v), I(0), I(bad))) << bad;
  // Rates so high that the detector's window arithmetic overflows an int
  // (the largest language int among them) must not stop the process.
  for (int high : {35791395, 500000000, 1073741823}) EXPECT_EQ(NIL, bpm(pcm(v), I(0), I(high))) << high;
}

TEST_F(SndtTest, ForgetTrace) {
  call("sndtCreate", {I(1), F(0), F(0), I(0), I(0)});
  m->drop(1);
  std::string out = messages(4, [&] { m->fullGC(); m->fullGC(); });
  EXPECT_NE(std::string::npos, out.find("Forget sndt ")) << out;
}
