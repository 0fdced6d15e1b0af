// libFuzzer target: the PNG reader over arbitrary bytes, and the writer over
// what it decodes (which must read back unchanged when it has alpha).
// The decoders keep their real size limits, which every result must respect.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "imgcodecs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1 << 24)) return 0;
  int w = -1, h = -1;
  char* p = stdloadPng(reinterpret_cast<const char*>(data), static_cast<int>(size), &w, &h);
  if (!p) return 0;
  if (w <= 0 || h <= 0 || !imgsizeok(w, h)) abort();
  if (static_cast<int64_t>(w) * h <= 4096) {
    int n = 0;
    char* file = stdmakePng(p, &n, w, h, 1);
    if (!file) abort();
    int w2, h2;
    char* back = stdloadPng(file, n, &w2, &h2);
    if (!back || w2 != w || h2 != h || memcmp(back, p, static_cast<size_t>(w) * h * 4)) abort();
    stdloadPngRelease(back);
    stdmakePngRelease(file);
  }
  stdloadPngRelease(p);
  return 0;
}
