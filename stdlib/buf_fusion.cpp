// bufFade, a linear fade over 16-bit samples that can span several buffers,
// and strfusion, which stretches or reduces a run of signed bytes to a
// string of a chosen length (a waveform overview).
#include <algorithm>
#include <cstdlib>

#include "stdlib_buf.h"

// bufFade (buffer, length L, start a): gains a/|L|, (a+1)/|L|, ... from the
// first sample (L > 0, fade in) or from the last one toward the front
// (L <= 0, fade out). Numerator and denominator are halved together until
// the denominator fits 15 bits, so the products stay in 32 bits.
int stdlib_bufFade(void* context) {
  Memory* m = NATMEM(context);
  BufBytes b = BUFBYTES(BUFARG(m, 3, 0));
  int32_t len = BUFINT(m, 3, 1), a = BUFINT(m, 3, 2);
  int32_t d = std::abs(len);
  if (b.p && a >= 0 && a < d) {
    int64_t n = b.len / 2;
    int64_t count = std::min<int64_t>(d - a, n);
    int k = 0;
    while ((d >> k) > 32767) k++;
    int32_t den = d >> k;
    for (int64_t i = 0; i < count; i++) {
      uint8_t* p = b.p + 2 * (len > 0 ? i : n - 1 - i);
      int32_t num = static_cast<int32_t>((a + i) >> k);
      STORE16(p, static_cast<uint32_t>(LOAD16(p) * num / den));
    }
  }
  return natresult(m, 3, BUFARG(m, 3, 0));
}

namespace {

// Stretching: each source byte repeated over length / D outputs.
void stretch(const uint8_t* src, int64_t stride, int64_t d, uint8_t* out, int64_t length, int mode, int32_t ref) {
  int64_t sum = 0, cur = 0;
  for (int64_t i = 0; i < length; i++) {
    int32_t v = static_cast<int8_t>(src[cur]) - ref;
    if (mode != 0 && v < 0) v = -v;
    out[i] = static_cast<uint8_t>(v);
    sum += d;
    if (sum >= length) {
      sum -= length;
      cur += stride;
    }
  }
}

// Reducing: D / length source bytes per output on average, exactly D in
// all; mode 2 keeps the largest magnitude, others the mean difference
// (of magnitudes unless the mode is 0).
void reduce(const uint8_t* src, int64_t stride, int64_t d, uint8_t* out, int64_t length, int mode, int32_t ref) {
  int64_t sum = 0, cur = 0;
  for (int64_t i = 0; i < length; i++) {
    int64_t acc = 0, taken = 0;
    do {
      int64_t v = static_cast<int8_t>(src[cur]) - static_cast<int64_t>(ref);
      cur += stride;
      sum += length;
      taken++;
      if (mode == 2) acc = std::max(acc, v < 0 ? -v : v);
      else acc += mode != 0 && v < 0 ? -v : v;
    } while (sum < d);
    sum -= d;
    out[i] = static_cast<uint8_t>(mode == 2 ? acc : acc / taken);
  }
}

}  // namespace

// strfusion (source, start, stride, length, mode, reference). A negative
// start reads from 0.
int stdlib_strfusion(void* context) {
  Memory* m = NATMEM(context);
  uint32_t src = BUFARG(m, 6, 0);
  int64_t start = std::max(BUFINT(m, 6, 1), 0);
  int64_t stride = BUFINT(m, 6, 2), length = BUFINT(m, 6, 3);
  int mode = BUFINT(m, 6, 4);
  int32_t ref = BUFINT(m, 6, 5);
  if (length <= 0 || stride <= 0 || src == NIL) return natresult(m, 6, NIL);
  int64_t d = (static_cast<int64_t>(STRLEN(VALTOPNT(src))) - start + stride - 1) / stride;
  if (d <= 0) return natresult(m, 6, NIL);
  int k = m->pushnosrc(static_cast<int>(length));
  if (k) return k;
  // The source is still an argument below the new string.
  const uint8_t* from = reinterpret_cast<const uint8_t*>(STRSTART(VALTOPNT(BUFARG(m, 7, 0)))) + start;
  uint8_t* out = reinterpret_cast<uint8_t*>(STRSTART(VALTOPNT(m->get(0))));
  if (d < length) stretch(from, stride, d, out, length, mode, ref);
  else reduce(from, stride, d, out, length, mode, ref);
  return natresult(m, 7, m->get(0));
}
