// The dynamics compressor and its two natives.
#include "compressor.h"

#include <algorithm>
#include <cmath>

#include "stdlib_buf.h"
#include "terminal.h"

namespace {

// 5120 * log10(i), truncated; tlog[0] = 0.
int16_t tlog[512];

struct TlogInit {
  TlogInit() {
    tlog[0] = 0;
    for (int i = 1; i < 512; i++) tlog[i] = static_cast<int16_t>(5120.0 * std::log10(static_cast<double>(i)));
  }
} tloginit;

float clampf(float x, float lo, float hi) { return x < lo ? lo : x > hi ? hi : x; }

// 10^(-2/n): a factor that falls by 40 dB over n steps. Like the gain
// tables, the coefficients are computed in single precision with powf.
float fall40(float n) { return powf(10.0f, -2.0f / n); }

int32_t sat32(int64_t x) { return static_cast<int32_t>(std::min<int64_t>(std::max<int64_t>(x, INT32_MIN), INT32_MAX)); }

}  // namespace

Compressor::Compressor(Memory* m, float threshold, float ratio, float attack, float release, int32_t rate,
                       float makeup, float maximum, int w, int32_t gain, int32_t envelope, int32_t excess, int flags)
    : m(m), flags(flags), w(w), N(int64_t{1} << w), G(gain), E(envelope), P(excess) {
  if (threshold < -128.0f) threshold = -128.0f;
  if (threshold >= 0.0f) threshold = 0.0f;
  ratio = clampf(ratio, 0.0f, 1.0f);
  attack = clampf(attack, 0.0001f, 10.0f);
  release = clampf(release, 0.0001f, 10.0f);
  makeup = clampf(makeup, -144.0f, 100.0f);
  T = BUFF2I(threshold * 256.0f);

  float t = ratio - 1.0f;
  for (int i = 0; i < 256; i++) {
    gaindb[i] = i < 128 ? static_cast<uint16_t>(BUFF2I(32768.0f * powf(10.0f, static_cast<float>(i) * t / 20.0f))) : 0;
    gainfrac[i] = static_cast<uint16_t>(BUFF2I(32768.0f * powf(10.0f, static_cast<float>(i) * t / 5120.0f)));
  }

  // When rate * attack is so large that K rounds to 1, Pm is infinite and B
  // saturates; the envelope index stays clamped to the tables.
  float r = static_cast<float>(rate / N);
  float K = fall40(static_cast<float>(rate) * attack);
  float M = fall40(r * attack);
  float Pm = ((1.0f - M) * K / (1.0f - K)) / static_cast<float>(N);
  float Q = fall40(r * release);
  A = BUFF2I(M * 32768.0f);
  B = BUFF2I(Pm * 32768.0f);
  R = BUFF2I(Q * 32768.0f);
  O = BUFF2I(powf(10.0f, makeup / 20.0f) * 256.0f);
  maxgain = BUFF2I(maximum * 32768.0f);
}

int32_t Compressor::sampletodb(int32_t a) const {
  if (flags & COMPRESSOR_RMS) return a <= 511 ? (tlog[a] >> 1) - 10788 : (tlog[a >> 6] >> 1) - 6165;
  return a <= 511 ? tlog[a] - 23119 : tlog[a >> 6] - 13871;
}

// Only entries 0..127 of the whole-decibel table are filled: an envelope
// driven outside them by extreme settings reads the nearest filled one.
uint32_t Compressor::eToGain(int32_t e) const {
  e = std::min(std::max(e, 0), 127 * 256 + 255);
  return (static_cast<uint32_t>(gaindb[e >> 8]) * gainfrac[e & 255]) >> 15;
}

void Compressor::processwindow(uint8_t* out, const uint8_t* in) {
  int64_t acc = 0;
  for (int64_t i = 0; i < N; i++) {
    int64_t l = std::abs(static_cast<int64_t>(LOAD32(in + 8 * i) >> 8));
    int64_t r = std::abs(static_cast<int64_t>(LOAD32(in + 8 * i + 4) >> 8));
    int64_t x = std::max(l, r);
    if (flags & COMPRESSOR_RMS) {
      x >>= 1;
      acc += (x * x) >> 14;
    } else if (flags & COMPRESSOR_PEAK) {
      acc = std::max(acc, x);
    } else {
      acc += x;
    }
  }
  if (!(flags & COMPRESSOR_PEAK)) acc >>= w;
  acc = std::min<int64_t>(acc, 32767);

  int32_t L = sampletodb(static_cast<int32_t>(acc));
  int32_t X = L > T ? L - T : 0;
  int64_t e = E < X ? X + ((int64_t{A} * (E - int64_t{P}) + int64_t{B} * (P - int64_t{X})) >> 15)
                    : (int64_t{E} * R) >> 15;
  E = sat32(e);
  P = X;

  int64_t g = (static_cast<int64_t>(eToGain(E)) * static_cast<uint32_t>(O)) >> 8;
  if (g >= maxgain) g = maxgain;
  int64_t gain = G;
  int64_t step = (g - gain) / (2 * N);
  for (int64_t i = 0; i < 2 * N; i++) {
    int64_t s = LOAD32(in + 4 * i) >> 8;
    int64_t v = ((((s >> 8) & 0x7F) * gain) >> 7) + (((s & 0xFF) * gain) >> 15) + ((s >> 15) * gain);
    if (v < -32768 || v > 32767) v = v > 0 ? 32767 : -32768;
    STORE16(out + 2 * i, static_cast<uint32_t>(v));
    gain += step;
  }
  G = static_cast<int32_t>(g);
}

void compressorForget(Memory* m, void* obj) {
  m->term->printf(4, "Forget Compressor %d\n", static_cast<int>(reinterpret_cast<intptr_t>(obj)));
  m->external(-static_cast<int64_t>(sizeof(Compressor)));
  delete static_cast<Compressor*>(obj);
}

// compressorNew (threshold, ratio, attack, release, rate, makeup, maximum
// gain, window shift, previous compressor, flags). The shift is taken
// modulo 32; a window longer than the rate's frames cannot be measured
// and gives nil. A previous compressor hands over its gain and envelope.
int stdlib_compressorNew(void* context) {
  Memory* m = NATMEM(context);
  int w = BUFINT(m, 10, 7) & 31;
  int32_t rate = BUFINT(m, 10, 4);
  if (!Compressor::windowfits(rate, w)) return natresult(m, 10, NIL);
  int32_t gain = 32767, envelope = 0, excess = 0;
  uint32_t prev = BUFARG(m, 10, 8);
  if (prev != NIL && EXTOBJ(VALTOPNT(prev))) {
    const Compressor* p = static_cast<const Compressor*>(EXTOBJ(VALTOPNT(prev)));
    gain = p->G;
    envelope = p->E;
    excess = p->P;
  }
  Compressor* c = new Compressor(m, NATFLOAT(BUFARG(m, 10, 0)), NATFLOAT(BUFARG(m, 10, 1)), NATFLOAT(BUFARG(m, 10, 2)),
                                 NATFLOAT(BUFARG(m, 10, 3)), rate, NATFLOAT(BUFARG(m, 10, 5)),
                                 NATFLOAT(BUFARG(m, 10, 6)), w, gain, envelope, excess, BUFINT(m, 10, 9));
  m->external(static_cast<int64_t>(sizeof(Compressor)));
  int k = m->pushExternal(c, compressorForget);
  if (k) {
    m->external(-static_cast<int64_t>(sizeof(Compressor)));
    delete c;
    return k;
  }
  return natresult(m, 11, m->get(0));
}

// bufStereoCompressor32to16 (destination, position, source, position,
// count, compressor): whole windows only; the gain afterwards, or nil.
int stdlib_bufStereoCompressor32to16(void* context) {
  Memory* m = NATMEM(context);
  BufBytes d = BUFBYTES(BUFARG(m, 6, 0)), s = BUFBYTES(BUFARG(m, 6, 2));
  int64_t dpos = BUFINT(m, 6, 1), spos = BUFINT(m, 6, 3), count = BUFINT(m, 6, 4);
  uint32_t cw = BUFARG(m, 6, 5);
  Compressor* c = cw == NIL ? nullptr : static_cast<Compressor*>(EXTOBJ(VALTOPNT(cw)));
  if (count <= 0 || !d.p || !s.p || dpos < 0 || spos < 0 || !c) return natresult(m, 6, NIL);
  count = std::min({count, BUFFRAMES(d.len, dpos, 4), BUFFRAMES(s.len, spos, 8)});
  if (count <= 0) return natresult(m, 6, NIL);
  for (int64_t h = 0; h + c->N <= count; h += c->N) c->processwindow(d.p + 4 * (dpos + h), s.p + 8 * (spos + h));
  return natresult(m, 6, INTTOVAL(c->G));
}
