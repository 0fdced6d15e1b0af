// The dynamics compressor and the resonator.
#include <cmath>
#include <string>
#include <vector>

#include "buf_samples.h"
#include "compressor.h"
#include "native_fixture.h"
#include "resonator.h"
#include "stdlib_native.h"

namespace {

class CompressorTest : public NativeTest {
 protected:
  struct Setting {
    float threshold = 0, ratio = 1, attack = 0.01f, release = 0.1f;
    int rate = 44100;
    float makeup = 0, maximum = 1.0f;
    int shift = 2;
    uint32_t previous = NIL;
    int flags = 0;
  };
  uint32_t compressor(const Setting& s) {
    return callnative("compressorNew", {F(s.threshold), F(s.ratio), F(s.attack), F(s.release), I(s.rate),
                                        F(s.makeup), F(s.maximum), I(s.shift), s.previous, I(s.flags)});
  }
  // frames of 32-bit stereo: each 16-bit sample v becomes v * 256.
  std::string mix(const std::vector<int>& samples) {
    std::string out;
    for (int v : samples) out += s32({static_cast<int64_t>(v) * 256});
    return out;
  }
  // Compresses `in` (32-bit stereo) into a new 16-bit buffer; the result
  // word is left in *gain.
  std::vector<int> compress(uint32_t comp, const std::string& in, uint32_t* gain) {
    uint32_t out = string(std::string(in.size() / 2, '\0'));
    int frames = static_cast<int>(in.size() / 8);
    *gain = callnative("bufStereoCompressor32to16", {out, I(0), string(in), I(0), I(frames), comp});
    m->drop(1);
    std::vector<int> v = read16(str(out));
    m->drop(1);
    return v;
  }
  Compressor* object(uint32_t comp) { return static_cast<Compressor*>(EXTOBJ(VALTOPNT(comp))); }
};

TEST_F(CompressorTest, LevelsAndTables) {
  Setting s;
  Compressor* c = object(compressor(s));
  // Full scale is 0 dB; levels in 8.8 dB from the logarithm table.
  EXPECT_EQ(13867 - 23119, c->sampletodb(511));
  EXPECT_EQ(13867 - 13871, c->sampletodb(32767));
  EXPECT_EQ(0 - 23119, c->sampletodb(0));
  c->flags = COMPRESSOR_RMS;
  EXPECT_EQ((13867 >> 1) - 10788, c->sampletodb(511));
  EXPECT_EQ((13867 >> 1) - 6165, c->sampletodb(32767));
  // Ratio 1: no reduction anywhere; 32768 is stored as 0x8000.
  EXPECT_EQ(0x8000, c->gaindb[0]);
  EXPECT_EQ(0x8000, c->gaindb[127]);
  EXPECT_EQ(32768u, c->eToGain(40 * 256 + 17));
  EXPECT_EQ(32768u, c->eToGain(-5));
  EXPECT_EQ(32768u, c->eToGain(1 << 30));
  // Ratio 0: 20 dB over the threshold is cut by 20 dB.
  s.ratio = 0;
  Compressor* d = object(compressor(s));
  EXPECT_NEAR(3277, static_cast<int>(d->eToGain(20 * 256)), 2);
  EXPECT_NEAR(32768 * std::pow(10.0, -0.5 / 20), d->eToGain(128), 2);
  EXPECT_EQ(d->eToGain(127 * 256 + 255), d->eToGain(200 * 256));
}

TEST_F(CompressorTest, UnityGivesTheInputBack) {
  Setting s;  // threshold 0, ratio 1, makeup 0, maximum gain 1.0, windows of 4 frames
  uint32_t comp = compressor(s);
  std::vector<int> in = {1000, -1000, 32767, -32768, 5, -5, 0, 12345,
                         1000, -1000, 32767, -32768, 5, -5, 0, 12345, 7, 7};  // a 9th frame is left alone
  uint32_t gain;
  std::vector<int> out = compress(comp, mix(in), &gain);
  EXPECT_EQ(I(32768), gain);
  // First window: the gain ramps from 32767 (step 0 here).
  for (int i = 0; i < 8; i++) EXPECT_NEAR(in[i], out[i], 2) << i;  // each of three partial products truncates
  for (int i = 8; i < 16; i++) EXPECT_EQ(in[i], out[i]) << i;
  EXPECT_EQ(0, out[16]);
  EXPECT_EQ(0, out[17]);
}

TEST_F(CompressorTest, RatioZeroSettlesTenDecibelsDown) {
  Setting s;
  s.ratio = 0;
  s.threshold = -20;
  s.attack = 0.001f;
  s.shift = 6;
  uint32_t comp = compressor(s);
  // A steady level of -10 dB full scale: 32768 * 10^(-1/2).
  std::vector<int> in(2 * 64 * 20, 10362);
  uint32_t gain;
  std::vector<int> out = compress(comp, mix(in), &gain);
  double db = 20 * std::log10(VALTOINT(gain) / 32768.0);
  EXPECT_NEAR(-10.0, db, 0.3);
  EXPECT_NEAR(10362 * std::pow(10.0, -0.5), out.back(), 40);
}

TEST_F(CompressorTest, ClipsAndShortCounts) {
  Setting s;
  uint32_t comp = compressor(s);
  uint32_t gain;
  // Four frames short of a window of eight: nothing done, the gain as it is.
  s.shift = 3;
  uint32_t longer = compressor(s);
  std::vector<int> out = compress(longer, mix({9, 9, 9, 9, 9, 9, 9, 9}), &gain);
  EXPECT_EQ(I(32767), gain);
  EXPECT_EQ(std::vector<int>(8, 0), out);
  // A loud sum clips to 32767 and -32768.
  out = compress(comp, mix({40000, -40000, 40000, -40000, 40000, -40000, 40000, -40000}), &gain);
  EXPECT_EQ(std::vector<int>({32767, -32768, 32767, -32768, 32767, -32768, 32767, -32768}), out);
  // Bad arguments give nil.
  uint32_t d = string(std::string(16, '\0')), src = string(mix({1, 1, 1, 1, 1, 1, 1, 1}));
  const std::vector<std::vector<uint32_t>> bad = {
      {d, I(0), src, I(0), I(4), NIL},   {d, I(0), src, I(0), I(0), comp},  {d, I(-1), src, I(0), I(4), comp},
      {d, I(0), src, I(-1), I(4), comp}, {NIL, I(0), src, I(0), I(4), comp}, {d, I(0), NIL, I(0), I(4), comp},
      {d, I(4), src, I(0), I(4), comp},  {d, I(0), src, I(4), I(4), comp},
  };
  for (const auto& args : bad) {
    for (uint32_t a : args) ASSERT_EQ(0, m->push(a));
    ASSERT_EQ(0, nativecode("bufStereoCompressor32to16"));
    EXPECT_EQ(NIL, m->pull()) << (&args - bad.data());
  }
}

TEST_F(CompressorTest, WindowGuardsAndCarryOver) {
  struct Case {
    int shift, rate;
    bool made;
  };
  const Case cases[] = {
      {2, 44100, true},  {15, 44100, true}, {-26, 44100, true}, {16, 44100, false}, {30, 44100, false},
      {31, 44100, false}, {0, 1, true},      {0, 0, false},      {2, -44100, false}, {34, 4, true},
  };
  for (const Case& k : cases) {
    Setting s;
    s.shift = k.shift;
    s.rate = k.rate;
    uint32_t w = compressor(s);
    EXPECT_EQ(k.made, w != NIL) << k.shift << " " << k.rate;
    if (w != NIL) {
      EXPECT_EQ(int64_t{1} << (k.shift & 31), object(w)->N);
    }
    m->drop(1);
  }
  // Extreme settings stay defined: a huge maximum gain and makeup, the
  // lowest threshold with loud input driving the envelope past the table.
  Setting s;
  s.threshold = -1000;
  s.ratio = 0.5f;
  s.makeup = 1e9f;
  s.maximum = 1e30f;
  s.attack = 1e-9f;
  s.flags = COMPRESSOR_PEAK | COMPRESSOR_RMS;
  uint32_t wild = compressor(s);
  EXPECT_EQ(-128 * 256, object(wild)->T);
  EXPECT_EQ(INT32_MAX, object(wild)->maxgain);
  uint32_t gain;
  compress(wild, mix(std::vector<int>(16, 32767)), &gain);
  EXPECT_GE(object(wild)->E, 0);
  // A new setting carries the gain, envelope and excess over.
  Setting t;
  t.previous = wild;
  t.shift = 10;
  uint32_t next = compressor(t);
  ASSERT_NE(NIL, next);
  EXPECT_EQ(object(wild)->G, object(next)->G);
  EXPECT_EQ(object(wild)->E, object(next)->E);
  EXPECT_EQ(object(wild)->P, object(next)->P);
  compress(next, mix({1, 1}), &gain);
  EXPECT_EQ(I(object(wild)->G), gain);
}

TEST_F(CompressorTest, ForgetTraces) {
  std::string out = messages(4, [&] {
    compressor(Setting());
    ASSERT_EQ(0, m->push(NIL));
    callnative("resonatorNew", {I(4), F(0.1f), F(0.5f)});
    m->drop(3);
    m->fullGC();
    m->fullGC();
  });
  EXPECT_NE(std::string::npos, out.find("Forget Compressor ")) << out;
  EXPECT_NE(std::string::npos, out.find("Forget Resonator ")) << out;
}

class ResonatorTest : public CompressorTest {
 protected:
  // A sine of `period` samples per cycle (given as a frequency per sample).
  static std::string sine(double w, int n, int channels = 1) {
    std::string out;
    for (int i = 0; i < n; i++)
      for (int ch = 0; ch < channels; ch++) out += s16({ch == 0 ? std::lround(10000 * std::sin(w * i)) : 0});
    return out;
  }
  float process(uint32_t res, const std::string& samples, uint32_t pos, uint32_t count, int stride) {
    uint32_t w = callnative("resonatorProcess", {res, string(samples), pos, count, I(stride)});
    m->drop(1);
    return w == NIL ? -1.0f : NATFLOAT(w);
  }
  uint32_t resonator(double w) { return callnative("resonatorNew", {I(8), F(static_cast<float>(w * w)), F(0.99f)}); }
};

TEST_F(ResonatorTest, RespondsAtItsFrequency) {
  const double w = 2 * M_PI * 1000 / 44100;
  float on = process(resonator(w), sine(w, 4410), I(0), NIL, 1);
  float off = process(resonator(w), sine(5 * w, 4410), I(0), NIL, 1);
  EXPECT_GT(on, 10 * off) << on << " " << off;
  // One channel of stereo with stride 2 reads as the mono sine; the silent
  // right channel gives nothing.
  float left = process(resonator(w), sine(w, 4410, 2), I(0), NIL, 2);
  EXPECT_FLOAT_EQ(on, left);
  EXPECT_EQ(0.0f, process(resonator(w), sine(w, 4410, 2), I(1), NIL, 2));
  // The state goes on from call to call.
  uint32_t r = resonator(w);
  std::string part = sine(w, 100);
  float first = process(r, part, I(0), I(200), 1);
  EXPECT_NE(first, process(r, part, I(0), I(200), 1));
}

TEST_F(ResonatorTest, Bounds) {
  EXPECT_EQ(NIL, callnative("resonatorNew", {I(0), F(0.1f), F(0.5f)}));
  EXPECT_EQ(NIL, callnative("resonatorNew", {I(-3), F(0.1f), F(0.5f)}));
  uint32_t r = resonator(0.1);
  std::string s = sine(0.1, 10);
  EXPECT_EQ(-1.0f, process(r, s, I(-1), NIL, 1));
  EXPECT_EQ(-1.0f, process(r, s, I(0), I(-2), 1));
  EXPECT_EQ(-1.0f, process(r, s, I(11), NIL, 1));
  EXPECT_EQ(-1.0f, process(NIL, s, I(0), NIL, 1));
  EXPECT_EQ(NIL, callnative("resonatorProcess", {r, NIL, I(0), NIL, I(1)}));
  m->drop(1);
  // A count past the end is cut; stride 0 leaves the state alone.
  uint32_t a = resonator(0.1), b = resonator(0.1);
  EXPECT_EQ(process(a, s, I(3), NIL, 1), process(b, s, I(3), I(14), 1));
  EXPECT_EQ(0.0f, process(resonator(0.1), s, I(0), NIL, 0));
  EXPECT_EQ(0.0f, process(resonator(0.1), s, I(10), NIL, 1));
}

// The ring's bytes stay within the bound of strings: past it the answer is
// nil at once (a ring of 2^30 values once took 4 GB and seconds). The
// longest ring is taken untouched from the system, so it costs nothing
// until used, and it answers as a short one.
TEST_F(ResonatorTest, RingWithinTheBoundOfStrings) {
  int64_t held = m->getexternal();
  for (int size : {RESONATOR_MAXRING + 1, MAX_LENGTH, INT32_MIN / 2, -1, 0})
    EXPECT_EQ(NIL, callnative("resonatorNew", {I(size), F(0.01f), F(0.99f)})) << size;
  EXPECT_EQ(NIL, callnative("resonatorNew", {NIL, F(0.01f), F(0.99f)}));
  EXPECT_EQ(held, m->getexternal());
  EXPECT_EQ(268435455, RESONATOR_MAXRING);
  uint32_t longest = callnative("resonatorNew", {I(RESONATOR_MAXRING), F(0.01f), F(0.99f)});
  ASSERT_NE(NIL, longest);
  EXPECT_EQ(held + 4 * int64_t{RESONATOR_MAXRING}, m->getexternal() - static_cast<int64_t>(sizeof(Resonator)));
  std::string s = sine(0.1, 300);
  float got = process(longest, s, I(0), NIL, 1);
  EXPECT_GT(got, 0.0f);
  EXPECT_EQ(process(resonator(0.1), s, I(0), NIL, 1), got);
}

}  // namespace
