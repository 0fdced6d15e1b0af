// The "ADPs" codec and its natives.
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "adpcm.h"
#include "sound_fixture.h"

using AdpcmTest = SoundTest;

static std::string header(int p1, int i1, int p2, int i2) {
  std::string h = "ADPs";
  for (int v : {p1, i1, p2, i2}) {
    h += static_cast<char>(v & 255);
    h += static_cast<char>((v >> 8) & 255);
  }
  return h;
}

TEST(AdpcmCodec, OneCode) {
  // 100 against predictor 0 at step 107: m = 3, difference (107 * 7) >> 3.
  int p = 0, i = 28;
  EXPECT_EQ(3, apcmencode_once(&p, &i, 100));
  EXPECT_EQ(93, p);
  EXPECT_EQ(27, i);
  p = 0, i = 28;
  EXPECT_EQ(93, apcmdecode_once(&p, &i, 3));
  EXPECT_EQ(27, i);
  p = 0, i = 28;
  EXPECT_EQ(-93, apcmdecode_once(&p, &i, 11));
  // The predictor clamps; the step index stays in the table.
  p = 32700, i = 88;
  EXPECT_EQ(32767, apcmdecode_once(&p, &i, 7));
  EXPECT_EQ(88, i);
  p = -32700, i = 88;
  EXPECT_EQ(-32768, apcmdecode_once(&p, &i, 15));
  p = 0, i = 0;
  apcmdecode_once(&p, &i, 0);
  EXPECT_EQ(0, i);
  struct {
    int s0, s1, index;
  } starts[] = {{0, 0, 0}, {0, 7, 0}, {0, 8, 1}, {0, 100, 28}, {100, 0, 28}, {-32768, 32767, 88}, {5, 112, 28}};
  for (auto& s : starts) EXPECT_EQ(s.index, apcmencode_stepindex(s.s0, s.s1)) << s.s0 << " " << s.s1;
}

TEST_F(AdpcmTest, EncoderVectors) {
  uint32_t e = call("adpeCreate", {NIL});
  EXPECT_EQ(header(0, 0, 0, 0) + std::string(1, '\0'), *process("adpeProcess", e, pcm({0, 0, 0, 0}).substr(0, 6)));
  EXPECT_EQ(std::nullopt, finish("adpeDestroy", e));
  EXPECT_EQ(std::nullopt, finish("adpeDestroy", e));  // already destroyed
  EXPECT_EQ(std::nullopt, process("adpeProcess", e, pcm({0})));

  e = call("adpeCreate", {I(0)});
  EXPECT_EQ(header(0, 28, 0, 28) + "\x33", *process("adpeProcess", e, pcm({0, 100, 100})));
  // Fewer than two frames give the magic alone, and a flush adds nothing.
  e = call("adpeCreate", {I(1)});
  EXPECT_EQ("ADPs", *process("adpeProcess", e, pcm({1, 2, 3})));
  EXPECT_EQ(std::nullopt, finish("adpeDestroy", e));
  // A flush pads a staged byte with zeros to a whole frame.
  e = call("adpeCreate", {I(1)});
  std::string body = process("adpeProcess", e, pcm({0, 0, 0, 0, 0, 0}) + "\x64")->substr(12);
  EXPECT_EQ(std::string(1, '\0'), body);
  Bytes last = finish("adpeDestroy", e);
  ASSERT_TRUE(last);
  int p = 0, i = 0, q = 0, j = 0;
  int c1 = apcmencode_once(&p, &i, 100), c2 = apcmencode_once(&q, &j, 0);
  EXPECT_EQ(std::string(1, static_cast<char>(c1 * 16 + c2)), *last);
}

TEST_F(AdpcmTest, EncodingInSlicesEqualsTheWhole) {
  std::string in = sine(700, 2, 440, 44100);
  uint32_t e = call("adpeCreate", {I(1)});
  std::string whole = *process("adpeProcess", e, in);
  Bytes tail = finish("adpeDestroy", e);
  if (tail) whole += *tail;
  EXPECT_EQ(4 + 8 + 698u, whole.size());  // the first two frames make the records
  std::mt19937 rng(18);
  for (int round = 0; round < 3; round++) {
    std::vector<int> sizes;
    for (int k = 0; k < 200; k++) sizes.push_back(1 + static_cast<int>(rng() % (round == 0 ? 3 : 40)));
    e = call("adpeCreate", {I(1)});
    std::string parts = sliced("adpeProcess", e, in, sizes);
    tail = finish("adpeDestroy", e);
    if (tail) parts += *tail;
    EXPECT_EQ(whole, parts) << round;
    m->drop(1);
  }
  m->drop(1);
}

TEST_F(AdpcmTest, DecodeOfEncodeStaysClose) {
  for (int channels : {1, 2}) {
    std::string in = sine(600, channels, 440, 22050);
    uint32_t e = call("adpeCreate", {I(channels - 1)});
    std::string stream = *process("adpeProcess", e, in);
    uint32_t d = call("adpCreate", {NIL});
    std::vector<int> out = samples(*process("adpProcess", d, stream));
    std::vector<int> src = samples(in);
    ASSERT_EQ(2u * 599, out.size()) << channels;
    // Frame 1 only set the step index: the output goes on with frame 2.
    for (int f = 0; f < 599; f++) {
      int from = f == 0 ? 0 : f + 1;
      for (int c = 0; c < 2; c++) {
        int want = src[static_cast<size_t>(from * channels + (channels == 2 ? c : 0))];
        EXPECT_LT(std::abs(out[static_cast<size_t>(2 * f + c)] - want), 1500) << channels << " " << f;
      }
    }
    m->drop(2);
  }
}

TEST_F(AdpcmTest, Decoder) {
  uint32_t d = call("adpCreate", {I(5)});
  // The records come out first as one frame; then two samples a byte.
  std::string stream = header(1000, 10, -1000, 88) + "\x70";
  Bytes out = process("adpProcess", d, stream);
  int p = 1000, i = 10, q = -1000, j = 88;
  int a = apcmdecode_once(&p, &i, 7), b = apcmdecode_once(&q, &j, 0);
  EXPECT_EQ(pcm({1000, -1000, a, b}), *out);
  EXPECT_EQ(std::nullopt, process("adpProcess", d, stream, I(3), I(0)));
  EXPECT_EQ(std::nullopt, process("adpProcess", d, stream, I(14)));  // past the end
  EXPECT_EQ(std::nullopt, process("adpProcess", d, stream, I(-1), I(1)));
  // A second magic is just frame bytes.
  EXPECT_EQ(16u, process("adpProcess", d, "ADPs")->size());
  EXPECT_EQ(d, call("adpDestroy", {d}));
  EXPECT_EQ(std::nullopt, process("adpProcess", d, "\x11"));
  EXPECT_EQ(d, call("adpDestroy", {d}));
  EXPECT_EQ(NIL, call("adpDestroy", {NIL}));
  EXPECT_EQ(std::nullopt, process("adpProcess", NIL, "\x11"));

  // One stray byte puts the magic off the 4-byte groups: nothing ever.
  d = call("adpCreate", {NIL});
  EXPECT_EQ(std::nullopt, process("adpProcess", d, "x" + header(0, 0, 0, 0) + "\x11\x22"));
  EXPECT_EQ(std::nullopt, process("adpProcess", d, "ADPs" + header(0, 0, 0, 0)));

  // A damaged step index is taken as the nearest end of the table.
  for (int bad : {89, 32767, -1, -32768}) {
    d = call("adpCreate", {NIL});
    std::vector<int> got = samples(*process("adpProcess", d, header(0, bad, 0, bad) + "\x77"));
    int pp = 0, ii = bad < 0 ? 0 : 88;
    int want = apcmdecode_once(&pp, &ii, 7);
    EXPECT_EQ(want, got[2]) << bad;
    EXPECT_EQ(want, got[3]) << bad;
    m->drop(1);
  }
}

TEST_F(AdpcmTest, ForgetTraces) {
  call("adpCreate", {NIL});
  call("adpeCreate", {NIL});
  m->drop(2);
  std::string out = messages(4, [&] { m->fullGC(); m->fullGC(); });
  EXPECT_NE(std::string::npos, out.find("Forget adp ")) << out;
  EXPECT_NE(std::string::npos, out.find("Forget adpe ")) << out;
  // A destroyed object is no longer the collector's.
  uint32_t e = call("adpeCreate", {NIL});
  finish("adpeDestroy", e);
  m->drop(1);
  out = messages(4, [&] { m->fullGC(); m->fullGC(); });
  EXPECT_EQ(std::string::npos, out.find("Forget")) << out;
}

// Output past what its buffer may hold (here limited to 4 KiB, standing for
// the longest string) fails as too long (nil and a warning once the
// interpreter has it), for the decoder and the encoder alike: never an
// exception, never a cut or wrapped result. The buffer is then empty and
// the object goes on.
TEST_F(AdpcmTest, OutputPastTheBufferIsTooLong) {
  struct {
    const char* create;
    const char* process;
    std::string data;
  } cases[] = {
      {"adpCreate", "adpProcess", header(0, 0, 0, 0) + std::string(2000, '\x11')},
      {"adpeCreate", "adpeProcess", std::string(40000, '\x01')},
  };
  for (auto& c : cases) {
    uint32_t obj = call(c.create, {I(1)});
    Streamout& out = *(c.create[3] == 'e' ? &static_cast<ADPencode*>(EXTOBJ(VALTOPNT(obj)))->out
                                          : &static_cast<ADPdecode*>(EXTOBJ(VALTOPNT(obj)))->out);
    out.setlimit(4096);
    EXPECT_EQ(0, m->push(obj));
    EXPECT_EQ(0, m->pushbinary(c.data.data(), static_cast<int>(c.data.size())));
    EXPECT_EQ(0, m->push(NIL));
    EXPECT_EQ(0, m->push(NIL));
    EXPECT_EQ(MTLERR_LENGTH, nativecode(c.process)) << c.process;
    EXPECT_EQ(NIL, m->get(0));  // in place of the arguments
    m->drop(1);
    EXPECT_FALSE(out.pending.failed());
    EXPECT_EQ(0, out.pending.getsize());
    EXPECT_TRUE(process(c.process, obj, std::string(4, '\x11'))) << c.process;
    m->drop(1);
  }
}
