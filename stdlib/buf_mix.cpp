// The six mixers: 16-bit stereo or mono added into 16-bit stereo with a
// shift, and the 16/32-bit mixers with a 16.16 volume ramp per channel.
// All arithmetic is integer; the destination is changed in place.
#include <algorithm>

#include "stdlib_buf.h"

namespace {

// A volume ramp: 16.16 fixed point; the first frame uses the start volume
// as given, every later one the accumulator clamped to 0..4096.
struct Ramp {
  int64_t acc;
  int64_t step;
  Ramp(int32_t start, int32_t step) : acc(static_cast<int64_t>(start) * 65536), step(step) {}
  int64_t volume() const { return acc >> 16; }
  void next() { acc = std::min<int64_t>(std::max<int64_t>(acc + step, 0), int64_t{4096} * 65536); }
};

// The frames that a mix may touch, or 0: both buffers present, positions
// not negative, the count cut to the whole frames of each.
struct Span {
  uint8_t* dst = nullptr;
  const uint8_t* src = nullptr;
  int64_t count = 0;
};

Span mixspan(Memory* m, int nargs, int dstframe, int srcframe) {
  Span s;
  BufBytes d = BUFBYTES(BUFARG(m, nargs, 0)), r = BUFBYTES(BUFARG(m, nargs, 2));
  int64_t dpos = BUFINT(m, nargs, 1), spos = BUFINT(m, nargs, 3), count = BUFINT(m, nargs, 4);
  if (count <= 0 || !d.p || !r.p || dpos < 0 || spos < 0) return s;
  count = std::min(count, BUFFRAMES(r.len, spos, srcframe));
  count = std::min(count, BUFFRAMES(d.len, dpos, dstframe));
  if (count <= 0) return s;
  s.dst = d.p + dpos * dstframe;
  s.src = r.p + spos * srcframe;
  s.count = count;
  return s;
}

// Sums that wrap are made in unsigned arithmetic.
inline uint32_t wrapmul(int32_t a, int64_t b) { return static_cast<uint32_t>(a) * static_cast<uint32_t>(b); }

// (destination, position, source, position, count, shift): the shift is
// taken modulo 32, and the 16-bit sums wrap.
template <int SRCCHANNELS>
int mixshift(void* context) {
  Memory* m = NATMEM(context);
  Span s = mixspan(m, 6, 4, 2 * SRCCHANNELS);
  int shift = BUFINT(m, 6, 5) & 31;
  for (int64_t i = 0; i < s.count; i++) {
    uint8_t* d = s.dst + 4 * i;
    const uint8_t* r = s.src + 2 * SRCCHANNELS * i;
    int32_t left = LOAD16(r) >> shift;
    int32_t right = SRCCHANNELS == 2 ? LOAD16(r + 2) >> shift : left;
    STORE16(d, static_cast<uint32_t>(LOAD16(d)) + static_cast<uint32_t>(left));
    STORE16(d + 2, static_cast<uint32_t>(LOAD16(d + 2)) + static_cast<uint32_t>(right));
  }
  return natresult(m, 6, BUFARG(m, 6, 0));
}

// The ramp mixers: (destination, position, source, position, count, left
// start, left step, right start, right step). OP mixes one sample.
template <int DSTFRAME, int SRCFRAME, int SRCCHANNELS, void (*OP)(uint8_t*, const uint8_t*, int64_t)>
int mixramp(void* context) {
  Memory* m = NATMEM(context);
  Span s = mixspan(m, 9, DSTFRAME, SRCFRAME);
  Ramp left(BUFINT(m, 9, 5), BUFINT(m, 9, 6)), right(BUFINT(m, 9, 7), BUFINT(m, 9, 8));
  constexpr int dstsample = DSTFRAME / 2, srcsample = SRCFRAME / SRCCHANNELS;
  for (int64_t i = 0; i < s.count; i++) {
    uint8_t* d = s.dst + DSTFRAME * i;
    const uint8_t* r = s.src + SRCFRAME * i;
    OP(d, r, left.volume());
    OP(d + dstsample, SRCCHANNELS == 2 ? r + srcsample : r, right.volume());
    left.next();
    right.next();
  }
  return natresult(m, 9, BUFARG(m, 9, 0));
}

// d = d + s * v in 32 bits, wrapping.
void add16to32(uint8_t* d, const uint8_t* s, int64_t v) { STORE32(d, static_cast<uint32_t>(LOAD32(d)) + wrapmul(LOAD16(s), v)); }

// d = d + (s >> 8) * v in 32 bits, wrapping.
void add32to32(uint8_t* d, const uint8_t* s, int64_t v) {
  STORE32(d, static_cast<uint32_t>(LOAD32(d)) + wrapmul(LOAD32(s) >> 8, v));
}

// d = d + (((s >> 8) * v) >> 8), clipped to -32767..32767. The product
// needs 64 bits: 24-bit samples times volumes up to 2^30 on a first frame.
void add32to16(uint8_t* d, const uint8_t* s, int64_t v) {
  int64_t x = LOAD16(d) + (((static_cast<int64_t>(LOAD32(s) >> 8)) * v) >> 8);
  STORE16(d, static_cast<uint32_t>(std::min<int64_t>(std::max<int64_t>(x, -32767), 32767)));
}

}  // namespace

int stdlib_bufMixStereo16(void* context) { return mixshift<2>(context); }
int stdlib_bufMixMono16(void* context) { return mixshift<1>(context); }
int stdlib_bufMixStereo16to32(void* context) { return mixramp<8, 4, 2, add16to32>(context); }
int stdlib_bufMixMono16to32(void* context) { return mixramp<8, 2, 1, add16to32>(context); }
int stdlib_bufMixStereo32to16(void* context) { return mixramp<4, 8, 2, add32to16>(context); }
int stdlib_bufMixStereo32to32(void* context) { return mixramp<8, 8, 2, add32to32>(context); }
