#include "streamout.h"

// A slice given no known bound is sized by the output per byte of the
// recent slices, with an eighth more and a page: a stream that keeps its
// rate fills its result without growing it, and one that changes it costs
// a copy or two of the string (growth doubles it), never a fault of fresh
// memory per call.
int64_t Streamout::room(int n) const {
  int64_t r = pending.getsize();
  if (most > 0) return r + static_cast<int64_t>(most * n) + slack;
  double rate = in > 0 ? out / in : 0;
  return r + static_cast<int64_t>(rate * n * 1.125) + 4096;
}

void Streamout::learn(int n, int64_t made) {
  if (n <= 0) return;
  in = in / 2 + n;
  out = out / 2 + static_cast<double>(made);
}
