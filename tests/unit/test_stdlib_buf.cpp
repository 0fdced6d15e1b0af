// Byte buffers: the table, the basic natives, the six mixers, the meters,
// bufFade and strfusion.
#include <string>
#include <vector>

#include "buf_samples.h"
#include "native_fixture.h"

namespace {

// The fixture adds two helpers. One maps optional ints to words, and the other prints nil results
// as "<nil>", so case tables can compare plain strings.
class StdlibBufTest : public NativeTest {
 protected:
  // A word for an optional int: the sentinel NONE stands for nil.
  static constexpr int64_t NONE = INT64_MIN;
  // Converting from the INT64_MIN sentinel lets int64 table fields hold nil, while every real
  // value stays within int range.
  static uint32_t opt(int64_t v) { return v == NONE ? NIL : I(static_cast<int>(v)); }
  // The bytes of a string result, or "<nil>".
  std::string bytes(uint32_t w) { return w == NIL ? "<nil>" : str(w); }
};

// Reads each native's declared type from the REF_TYPE slot of its reference. It then checks that
// the compressor flags are distinct bits and that the three types exist.
TEST_F(StdlibBufTest, TableTypesAndConstants) {
  const char* const types[][2] = {
      {"bufNew", "fun [I] B"},
      {"bufMixStereo16", "fun [B I S I I I] B"},
      {"bufSubstr", "fun [S I I] B"},
      {"bufMixStereo32to16", "fun [B I S I I I I I I] B"},
      {"bufMixMono16Volume", "fun [S I I] I"},
      {"strfusion", "fun [S I I I I I] S"},
      {"compressorNew", "fun [F F F F I F F I Compressor I] Compressor"},
      {"bufStereoCompressor32to16", "fun [B I S I I Compressor] I"},
      {"resonatorNew", "fun [I F F] Resonator"},
      {"resonatorProcess", "fun [Resonator S I I I] F"},
      {"bufFade", "fun [B I I] B"},
  };
  for (const auto& t : types) {
    uint32_t ref = c->searchref(sys, t[0]);
    ASSERT_NE(0u, ref) << t[0];
    // show prints the type in its source form, so a changed signature fails with a readable
    // difference.
    EXPECT_EQ(t[1], show(VALTOPNT(TABGET(ref, REF_TYPE)))) << t[0];
  }
  const std::pair<const char*, int> constants[] = {
      {"COMPRESSOR_PREPROC", 1}, {"COMPRESSOR_PEAK", 2}, {"COMPRESSOR_AVERAGE", 4}, {"COMPRESSOR_RMS", 8}};
  for (const auto& k : constants) EXPECT_EQ(I(k.second), sysvalue(k.first)) << k.first;
  for (const char* t : {"B", "Compressor", "Resonator"}) EXPECT_NE(0u, c->searchtype(sys, t)) << t;
}

// bufNew of n gives n zero bytes. A nil size gives an empty buffer, and a negative size gives nil.
TEST_F(StdlibBufTest, NewClearSetToS) {
  EXPECT_EQ(std::string(3, '\0'), bytes(callnative("bufNew", {I(3)})));
  EXPECT_EQ("", bytes(callnative("bufNew", {NIL})));
  EXPECT_EQ(NIL, callnative("bufNew", {I(-1)}));
  uint32_t b = string("abcd");
  // bufSet stores only the low byte, so 0x141 writes 0x41 ('A') at index 1, and it returns the
  // same block.
  EXPECT_EQ(b, callnative("bufSet", {b, I(1), I(0x141)}));
  EXPECT_EQ("aAcd", bytes(b));
  // Indexes 4 and -1 fall outside "aAcd", and the next check shows the buffer unchanged.
  callnative("bufSet", {b, I(4), I(0x42)});
  callnative("bufSet", {b, I(-1), I(0x42)});
  EXPECT_EQ("aAcd", bytes(b));
  EXPECT_EQ(NIL, callnative("bufSet", {NIL, I(0), I(1)}));
  // bufToS and bufClear return their argument block, and bufClear zeroes it in place.
  EXPECT_EQ(b, callnative("bufToS", {b}));
  EXPECT_EQ(b, callnative("bufClear", {b}));
  EXPECT_EQ(std::string(4, '\0'), bytes(b));
  EXPECT_EQ(NIL, callnative("bufClear", {NIL}));
}

TEST_F(StdlibBufTest, Substr) {
  struct Case {
    int64_t start, length;
    const char* want;
  };
  // The span from start to start + length is cut to the string, and an empty span gives nil. For
  // example, -2 and 4 cover -2..2, leaving "ab". A nil length runs to the end, and a nil start
  // gives nil.
  const Case cases[] = {
      {-2, 4, "ab"},      {4, NONE, "ef"},   {0, NONE, "abcdef"}, {6, 1, "<nil>"}, {9, NONE, "<nil>"},
      {NONE, 2, "<nil>"}, {2, 100, "cdef"},  {-10, 4, "<nil>"},   {1, 0, "<nil>"},  {-3, NONE, "abcdef"},
      {1, -1, "<nil>"},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(k.want, bytes(callnative("bufSubstr", {string("abcdef"), opt(k.start), opt(k.length)})))
        << k.start << " " << k.length;
  }
  EXPECT_EQ(NIL, callnative("bufSubstr", {NIL, I(0), I(1)}));
}

// dst, dpos, src, spos, count, then the native's own arguments.
struct MixCase {
  // Native name, destination bytes and frame position, source bytes and frame position, frame
  // count, the native's extra int arguments, and the expected destination.
  const char* native;
  std::string dst;
  int dpos;
  std::string src;
  int spos, count;
  std::vector<int> rest;
  std::string want;
};

TEST_F(StdlibBufTest, Mixers) {
  const std::string part = "\x01\x02";  // a partial frame, never touched
  const int32_t big = 1 << 30;
  // In the shift cases 34 and -30 act like 2, so -8 becomes -2 and 1000 becomes 250. In the
  // 16-to-32 ramps a step of 65536 moves the volume by 1 per frame: 0, 1, 2.
  const MixCase cases[] = {
      // 16-bit stereo: wraps, shifts modulo 32 and arithmetic.
      {"bufMixStereo16", s16({30000, -30000}), 0, s16({10000, -10000}), 0, 1, {0}, s16({-25536, 25536})},
      {"bufMixStereo16", s16({0, 0}), 0, s16({-8, 1000}), 0, 1, {2}, s16({-2, 250})},
      {"bufMixStereo16", s16({0, 0}), 0, s16({-8, 1000}), 0, 1, {34}, s16({-2, 250})},
      {"bufMixStereo16", s16({0, 0}), 0, s16({-8, 1000}), 0, 1, {-30}, s16({-2, 250})},
      // The shorter buffer, positions, partial frames.
      {"bufMixStereo16", s16({1, 1, 1, 1}), 0, s16({5, 6}), 0, 9, {0}, s16({6, 7, 1, 1})},
      {"bufMixStereo16", s16({1, 1, 1, 1}), 1, s16({5, 6, 7, 8}), 1, 9, {0}, s16({1, 1, 8, 9})},
      {"bufMixStereo16", s16({1, 1}) + part, 0, s16({5, 6, 7, 8}), 0, 2, {0}, s16({6, 7}) + part},
      {"bufMixStereo16", s16({1, 1, 1, 1}), 0, s16({5, 6}) + part, 0, 2, {0}, s16({6, 7, 1, 1})},
      {"bufMixStereo16", s16({1, 1}), 1, s16({5, 6}), 0, 1, {0}, s16({1, 1})},
      {"bufMixStereo16", s16({1, 1}), 0, s16({5, 6}), 1, 1, {0}, s16({1, 1})},
      {"bufMixStereo16", s16({1, 1}), -1, s16({5, 6}), 0, 1, {0}, s16({1, 1})},
      {"bufMixStereo16", s16({1, 1}), 0, s16({5, 6}), 0, 0, {0}, s16({1, 1})},
      // 16-bit mono into both channels.
      {"bufMixMono16", s16({1, 2, 3, 4}), 0, s16({10, 20}), 0, 2, {1}, s16({6, 7, 13, 14})},
      {"bufMixMono16", s16({32767, 0}), 0, s16({1}), 0, 1, {0}, s16({-32768, 1})},
      // 16 to 32 with volume ramps: unity, rise to the 4096 cap, fall to 0,
      // an unclamped first frame, wrapping sums.
      {"bufMixStereo16to32", s32({0, 0, 0, 0}), 0, s16({100, -100, 7, 7}), 0, 2, {256, 0, 256, 0},
       s32({25600, -25600, 1792, 1792})},
      {"bufMixStereo16to32", s32({0, 0, 0, 0, 0, 0}), 0, s16({1, 1, 1, 1, 1, 1}), 0, 3, {4095, 65536, 0, 65536},
       s32({4095, 0, 4096, 1, 4096, 2})},
      {"bufMixStereo16to32", s32({0, 0, 0, 0, 0, 0}), 0, s16({1, 1, 1, 1, 1, 1}), 0, 3, {1, -131072, 5000, 0},
       s32({1, 5000, 0, 4096, 0, 4096})},
      {"bufMixStereo16to32", s32({0x7FFFFFFF, 0}), 0, s16({1, -32768}), 0, 1, {256, 0, big, 0},
       s32({-0x7FFFFF01, 0})},
      {"bufMixMono16to32", s32({0, 0, 0, 0}), 0, s16({2, 3}), 0, 2, {256, 0, 512, 0}, s32({512, 1024, 768, 1536})},
      {"bufMixMono16to32", s32({0, 0}) + part, 0, s16({2, 3}), 0, 2, {256, 0, 512, 0}, s32({512, 1024}) + part},
      // 32 to 16: scaled back, clipped at +-32767, a first-frame volume
      // whose product needs more than 32 bits.
      {"bufMixStereo32to16", s16({0, 0}), 0, s32({25600, -25600}), 0, 1, {256, 0, 256, 0}, s16({100, -100})},
      {"bufMixStereo32to16", s16({32000, -32000}), 0, s32({256000, -256000}), 0, 1, {256, 0, 256, 0},
       s16({32767, -32767})},
      {"bufMixStereo32to16", s16({0, 0, 0, 0}), 0, s32({big, -big, 256, 256}), 0, 2, {1 << 20, 0, 1 << 20, -(1 << 30)},
       s16({32767, -32767, 16, 16})},
      // 32 to 32.
      {"bufMixStereo32to32", s32({1, 2}), 0, s32({25600, 512}), 0, 1, {256, 0, 512, 0}, s32({25601, 1026})},
      {"bufMixStereo32to32", s32({0x7FFFFFFF, 0}), 0, s32({256, -big}), 0, 1, {256, 0, 4096, 0},
       s32({-0x7FFFFF01, 0})},
  };
  for (const MixCase& k : cases) {
    uint32_t d = string(k.dst);
    uint32_t s = string(k.src);
    // Arguments go on the stack in the native's order, with the five shared ones first.
    for (uint32_t a : {d, I(k.dpos), s, I(k.spos), I(k.count)}) ASSERT_EQ(0, m->push(a));
    for (int r : k.rest) ASSERT_EQ(0, m->push(I(r)));
    // The mixers change the destination in place and leave that same block on top of the stack.
    ASSERT_EQ(0, nativecode(k.native)) << k.native;
    EXPECT_EQ(d, m->get(0)) << k.native;
    // The pointer difference gives the case's index in the table, to locate a failing row.
    EXPECT_EQ(k.want, bytes(d)) << k.native << " case " << (&k - cases);
    m->drop(3);
  }
  // Nil buffers: the destination stays the result.
  EXPECT_EQ(NIL, callnative("bufMixStereo16", {NIL, I(0), string(s16({1, 1})), I(0), I(1), I(0)}));
  uint32_t d = string(s16({1, 1}));
  EXPECT_EQ(d, callnative("bufMixStereo32to16", {d, I(0), NIL, I(0), I(1), I(256), I(0), I(256), I(0)}));
}

TEST_F(StdlibBufTest, RoundTripAtUnity) {
  const std::string in = s16({0, 1, -1, 32767, -32768, 12345, -23456, 77});
  uint32_t acc = string(std::string(in.size() * 2, '\0'));
  // The accumulator has twice the bytes of the input, since every 16-bit sample widens to 32 bits.
  // At volume 256, 100 becomes 25600.
  callnative("bufMixStereo16to32", {acc, I(0), string(in), I(0), I(4), I(256), I(0), I(256), I(0)});
  uint32_t out = string(std::string(in.size(), '\0'));
  // At volume 256 the 32-to-16 mixer scales 25600 back to 100, so every sample but the clipped one
  // returns unchanged.
  callnative("bufMixStereo32to16", {out, I(0), acc, I(0), I(4), I(256), I(0), I(256), I(0)});
  // The only difference: the mixer clips at -32767.
  EXPECT_EQ(s16({0, 1, -1, 32767, -32767, 12345, -23456, 77}), bytes(out));
}

// One meter call: sample bytes, frame position and count, an optional channel, and the expected
// int.
struct MeterCase {
  const char* native;
  std::string samples;
  int pos, count;
  int64_t channel;  // NONE: no channel argument, NILCH: nil
  int64_t want;     // NONE: nil
};

TEST_F(StdlibBufTest, Meters) {
  // NILCH is one above NONE, so the two sentinels stay distinct and neither is a real channel.
  constexpr int64_t N = NONE, NILCH = NONE + 1;
  // The volume meters take the square root of the sum of squares divided by the frame count. For
  // example, four samples of 100 give sqrt(40000) / 4 = 50, and 300 and 400 give sqrt(250000) / 2
  // = 250.
  const MeterCase cases[] = {
      {"bufMixStereo16Amp", s16({0, 0, 0, 0}), 0, 2, 0, 0},
      {"bufMixStereo16Amp", s16({-32768, 5}), 0, 1, 0, 32768},
      {"bufMixStereo16Amp", s16({-32768, 5}), 0, 1, 1, 5},
      {"bufMixStereo16Amp", s16({-32768, 5}), 0, 1, -(1 << 20), 5},
      {"bufMixStereo16Amp", s16({3, 1, -9, 2, 7, 0}), 1, 2, NILCH, 9},
      {"bufMixStereo16Amp", s16({3, 1, -9, 2, 7, 0}), 0, 1000, 1, 2},  // count cut to 3 frames
      {"bufMixStereo16Amp", s16({3, 1}), 1, 1, 0, N},                  // past the end
      {"bufMixStereo16Amp", s16({3, 1}), -1, 1, 0, N},
      {"bufMixStereo16Amp", s16({3, 1}), 0, 0, 0, N},
      {"bufMixStereo32Amp", s32({-70000, 1, 50000, -2}), 0, 2, 0, 70000},
      {"bufMixStereo32Amp", s32({-70000, 1, 50000, -2}), 0, 2, 1, 2},
      {"bufMixMono16Volume", s16({100, 100, 100, 100}), 0, 4, N, 50},
      {"bufMixMono16Volume", s16({100, 100}), 0, 4, N, 70},  // count cut to 2: sqrt(20000) / 2
      {"bufMixMono16Volume", s16({100, 100}) + "\x01", 2, 1, N, N},
      {"bufMixMono16Volume", s16({-32768}), 0, 1, N, 32768},
      {"bufMixStereo16Volume", s16({0, 300, 9, 400}), 0, 2, 1, 250},
      {"bufMixStereo32Volume", s32({300, 1, 400, 1}), 0, 2, 0, 250},
      {"bufMixStereo32Volume", s32({300, 1, 400, 1}), 1, 1, 0, 400},
      // A figure of 2^30 or more wraps as ints do.
      {"bufMixStereo32Amp", s32({1 << 30, INT32_MIN}), 0, 1, 0, -(1 << 30)},
      {"bufMixStereo32Amp", s32({1 << 30, INT32_MIN}), 0, 1, 1, 0},
      {"bufMixStereo32Volume", s32({1 << 30, INT32_MIN}), 0, 1, 0, -(1 << 30)},
      {"bufMixStereo32Volume", s32({1 << 30, INT32_MIN}), 0, 1, 1, -1},
  };
  for (const MeterCase& k : cases) {
    ASSERT_EQ(0, m->push(string(k.samples)));
    ASSERT_EQ(0, m->push(I(k.pos)));
    ASSERT_EQ(0, m->push(I(k.count)));
    if (k.channel != NONE) {
      ASSERT_EQ(0, m->push(k.channel == NILCH ? NIL : I(static_cast<int>(k.channel))));
    }
    ASSERT_EQ(0, nativecode(k.native));
    // pull takes the result off the stack, so no drop is needed per case.
    uint32_t w = m->pull();
    EXPECT_EQ(k.want == NONE ? NIL : I(static_cast<int>(k.want)), w) << k.native << " case " << (&k - cases);
  }
  EXPECT_EQ(NIL, callnative("bufMixStereo16Amp", {NIL, I(0), I(1), I(0)}));
  EXPECT_EQ(NIL, callnative("bufMixMono16Volume", {NIL, I(0), I(1)}));
}

// A positive length fades in and a negative one fades out, with start as the position already
// reached. Over 1000 samples of 1000, sample i of the first buffer becomes i, and the second
// buffer continues at 500 + i.
TEST_F(StdlibBufTest, Fade) {
  struct Case {
    std::vector<int> samples;
    int length, start;
    std::vector<int> want;
  };
  std::vector<int> ones(500, 1000), in(500), in2(500);
  for (int i = 0; i < 500; i++) in[i] = i, in2[i] = 500 + i;
  // A start equal to the length, a negative start or a length of 0 leaves the samples as they
  // were.
  const Case cases[] = {
      {ones, 1000, 0, in},                                          // a fade in over two buffers...
      {ones, 1000, 500, in2},                                       // ...continues
      {{100, 100, 100, 100}, -4, 0, {75, 50, 25, 0}},               // fade out toward the front
      {{100, 100, 100, 100, 100}, -2, 1, {100, 100, 100, 100, 50}}, // one sample left to do
      {{-100, -100}, 3, 1, {-33, -66}},                             // truncation toward zero
      {{30000, 30000, 30000, 30000, 30000}, 100000, 0, {0, 0, 0, 0, 1}},  // gains halved to fit
      {{30000, 30000}, 65535, 65532, {29999, 29999}},
      {{7, 7}, 4, 4, {7, 7}},
      {{7, 7}, 4, -1, {7, 7}},
      {{7, 7}, 0, 0, {7, 7}},
  };
  for (const Case& k : cases) {
    std::string s;
    for (int v : k.samples) s += s16({v});
    uint32_t b = string(s + "\x05");  // an odd byte stays
    EXPECT_EQ(b, callnative("bufFade", {b, I(k.length), I(k.start)}));
    std::string out = bytes(b);
    EXPECT_EQ('\x05', out.back());
    // read16 decodes the 16-bit samples, so the odd trailing byte is not compared as a sample.
    EXPECT_EQ(k.want, read16(out)) << "case " << (&k - cases);
    m->drop(1);
  }
  EXPECT_EQ(NIL, callnative("bufFade", {NIL, I(4), I(0)}));
}

// The six arguments are source bytes, start, stride, output length, mode and ref.
TEST_F(StdlibBufTest, Fusion) {
  struct Case {
    std::string src;
    int start, stride, length, mode, ref;
    std::vector<int> want;  // signed bytes; empty: nil
  };
  const std::string eight("\x01\xFB\x03\x02\xF9\x07\x00\x00", 8);  // 1 -5 3 2 -7 7 0 0
  // The bytes read are split into length groups, each reduced to one byte. Mode 0 gives (1 - 5) /
  // 2 = -2, mode 1 gives (|1| + |-5|) / 2 = 3, and mode 2 gives the larger magnitude, 5. Mode 1
  // with ref 2 averages distances from ref, (1 + 7) / 2 = 4. A length of 0, a stride of 0 or a
  // start at the end gives nil.
  const Case cases[] = {
      {eight, 0, 1, 4, 2, 0, {5, 3, 7, 0}},
      {eight, 0, 1, 4, 0, 0, {-2, 2, 0, 0}},
      {eight, 0, 1, 4, 1, 0, {3, 2, 7, 0}},
      {eight, 0, 1, 4, 1, 2, {4, 0, 7, 2}},
      {eight, 0, 2, 2, 2, 0, {3, 7}},                  // every other byte: 1 3 -7 0
      {eight, -5, 2, 2, 2, 0, {3, 7}},                 // a negative start reads from 0
      {eight, 3, 1, 2, 1, 0, {5, 0}},                  // 5 bytes: 3 then 2 of them
      {eight, 0, 1, 8, 0, 0, {1, -5, 3, 2, -7, 7, 0, 0}},
      {eight.substr(0, 3), 0, 1, 6, 0, 0, {1, 1, -5, -5, 3, 3}},
      {eight.substr(0, 3), 0, 1, 6, 1, 0, {1, 1, 5, 5, 3, 3}},
      {eight.substr(0, 2), 0, 1, 3, 0, 1, {0, 0, -6}},  // stretching by 3/2
      {eight.substr(0, 3), 0, 1, 0, 0, 0, {}},
      {eight.substr(0, 3), 0, 0, 2, 0, 0, {}},
      {eight.substr(0, 3), 3, 1, 2, 0, 0, {}},
  };
  for (const Case& k : cases) {
    uint32_t w = callnative("strfusion", {string(k.src), I(k.start), I(k.stride), I(k.length), I(k.mode), I(k.ref)});
    std::vector<int> got;
    if (w != NIL)
      for (char ch : bytes(w)) got.push_back(static_cast<int8_t>(ch));
    EXPECT_EQ(k.want, got) << "case " << (&k - cases);
    // An empty expected list stands for nil, so check the word itself as well.
    if (k.want.empty()) {
      EXPECT_EQ(NIL, w);
    }
    m->drop(1);
  }
  // Each byte twice when stretching to double length.
  uint32_t w = callnative("strfusion", {string(eight), I(0), I(1), I(16), I(0), I(0)});
  std::string out = bytes(w);
  ASSERT_EQ(16u, out.size());
  // With more output bytes than input bytes each source byte repeats, here exactly twice.
  for (int i = 0; i < 16; i++) EXPECT_EQ(eight[i / 2], out[i]) << i;
  EXPECT_EQ(NIL, callnative("strfusion", {NIL, I(0), I(1), I(2), I(0), I(0)}));
}

}  // namespace
