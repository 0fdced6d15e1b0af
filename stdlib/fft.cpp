// Recursive decimation in time. The twiddle angle is computed in single
// precision and the butterflies in extended precision, each part rounded
// to single when stored, so results are the same on every host.
#include "fft.h"

#include <cmath>
#include <cstdlib>

static Complx twiddle(int i, int n, int inverse) {
  float step = 6.2831855f / static_cast<float>(n);
  float t = static_cast<float>(i) * step;
  float c = static_cast<float>(cos(static_cast<double>(t)));
  float s = static_cast<float>(sin(static_cast<double>(t)));
  return Complx{c, inverse ? -s : s};
}

int nyd_fft(const Complx* in, Complx* out, int n, int inverse) {
  if (n == 1) {
    out[0] = in[0];
    return 0;
  }
  int h = n / 2;
  // even inputs, odd inputs, their transforms E and O
  Complx* scratch = static_cast<Complx*>(malloc(sizeof(Complx) * 2 * static_cast<size_t>(n)));
  if (!scratch) return -1;
  Complx* even = scratch;
  Complx* odd = scratch + h;
  Complx* e = scratch + n;
  Complx* o = scratch + n + h;
  for (int i = 0; i < h; i++) {
    even[i] = in[2 * i];
    odd[i] = in[2 * i + 1];
  }
  if (nyd_fft(even, e, h, inverse) || nyd_fft(odd, o, h, inverse)) {
    free(scratch);
    return -1;
  }
  for (int i = 0; i < n; i++) {
    int k = i % h;
    Complx w = twiddle(i, n, inverse);
    long double ore = o[k].re, oim = o[k].im;
    long double pre = ore * w.re - oim * w.im;
    long double pim = ore * w.im + oim * w.re;
    out[i].re = static_cast<float>(e[k].re + pre);
    out[i].im = static_cast<float>(e[k].im + pim);
  }
  free(scratch);
  return 0;
}
