// libFuzzer target: the BMP reader over arbitrary bytes. A decoded image must
// have the size it claims (the sanitizers check every pixel is readable).
// The decoders keep their real size limits, which every result must respect.
#include <cstdint>
#include <cstdlib>

#include "imgcodecs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1 << 24)) return 0;
  int w = -1, h = -1;
  char* p = stdloadBmp(reinterpret_cast<const char*>(data), static_cast<int>(size), &w, &h, nullptr);
  if (p) {
    if (w < 0 || h < 0 || !imgsizeok(w, h)) abort();
    unsigned sum = 0;
    for (int64_t i = 0; i < static_cast<int64_t>(w) * h * 4; i++) sum += static_cast<unsigned char>(p[i]);
    (void)sum;
    delete[] p;
  }
  return 0;
}
