// libFuzzer target: the JPEG reader over arbitrary bytes, and the writer
// over a small decoded image, which must read back at its size.
// The decoders keep their real size limits, which every result must respect.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "imgcodecs.h"
#include "prodbuffer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1 << 20)) return 0;
  int w = -1, h = -1;
  char* p = stdloadJpg(nullptr, reinterpret_cast<const char*>(data), static_cast<int>(size), &w, &h);
  if (!p) return 0;
  if (w <= 0 || h <= 0 || !imgsizeok(w, h)) abort();
  if (static_cast<int64_t>(w) * h <= 4096) {
    Prodbuffer out;
    stdmakeJpg(nullptr, &out, p, w, h, 1 + size % 100);
    int w2, h2;
    char* back = stdloadJpg(nullptr, out.getstart(), out.getsize(), &w2, &h2);
    if (!back || w2 != w || h2 != h) abort();
    delete[] back;
  }
  delete[] p;
  return 0;
}
