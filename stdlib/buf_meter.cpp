// Meters over 16/32-bit samples: the peak (largest magnitude) and the energy
// (root of the sum of squares divided by the count). A count that runs past
// the samples is cut to the whole frames they hold.
#include <algorithm>
#include <cmath>

#include "stdlib_buf.h"

namespace {

// The samples of one channel that a meter reads: `count` samples `frame`
// bytes apart from p; count 0 when the meter must give nil.
struct Channel {
  const uint8_t* p = nullptr;
  int64_t count = 0;
  int frame = 0;
};

// (samples, position, count[, channel]): channel 0 or nil picks the left
// samples, anything else the right ones.
Channel meterchannel(Memory* m, int nargs, int frame, int samplebytes) {
  Channel c;
  BufBytes b = BUFBYTES(BUFARG(m, nargs, 0));
  int64_t pos = BUFINT(m, nargs, 1), count = BUFINT(m, nargs, 2);
  if (count <= 0 || !b.p || pos < 0) return c;
  count = std::min(count, BUFFRAMES(b.len, pos, frame));
  if (count <= 0) return c;
  int right = nargs == 4 && BUFINT(m, 4, 3) != 0;
  c.p = b.p + pos * frame + right * samplebytes;
  c.count = count;
  c.frame = frame;
  return c;
}

int32_t sample(const uint8_t* p, int bytes) { return bytes == 2 ? LOAD16(p) : LOAD32(p); }

template <int NARGS, int FRAME, int BYTES>
int peak(void* context) {
  Memory* m = NATMEM(context);
  Channel c = meterchannel(m, NARGS, FRAME, BYTES);
  if (!c.count) return natresult(m, NARGS, NIL);
  int64_t hi = 0, lo = 0;
  for (int64_t i = 0; i < c.count; i++) {
    int64_t s = sample(c.p + i * FRAME, BYTES);
    hi = std::max(hi, s);
    lo = std::min(lo, s);
  }
  return natresult(m, NARGS, INTTOVAL(static_cast<int32_t>(static_cast<uint32_t>(std::max(hi, -lo)))));
}

// The sum is single precision, as the meter has always measured.
template <int NARGS, int FRAME, int BYTES>
int energy(void* context) {
  Memory* m = NATMEM(context);
  Channel c = meterchannel(m, NARGS, FRAME, BYTES);
  if (!c.count) return natresult(m, NARGS, NIL);
  float sum = 0;
  for (int64_t i = 0; i < c.count; i++) {
    float x = static_cast<float>(sample(c.p + i * FRAME, BYTES));
    sum += x * x;
  }
  float e = static_cast<float>(std::sqrt(static_cast<double>(sum)) / static_cast<double>(c.count));
  return natresult(m, NARGS, INTTOVAL(BUFF2I(e)));
}

}  // namespace

int stdlib_bufMixStereo16Amp(void* context) { return peak<4, 4, 2>(context); }
int stdlib_bufMixStereo32Amp(void* context) { return peak<4, 8, 4>(context); }
int stdlib_bufMixMono16Volume(void* context) { return energy<3, 2, 2>(context); }
int stdlib_bufMixStereo16Volume(void* context) { return energy<4, 4, 2>(context); }
int stdlib_bufMixStereo32Volume(void* context) { return energy<4, 8, 4>(context); }
