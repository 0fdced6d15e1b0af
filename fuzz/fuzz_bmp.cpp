// libFuzzer target: the BMP reader over arbitrary bytes. A decoded image must
// have the size it claims (the sanitizers check every pixel is readable).
#include <cstdint>
#include <cstdlib>

#include "imgcodecs.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  imgmaxpixels = 1 << 22;  // keeps hostile headers cheap
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1 << 24)) return 0;
  int w = -1, h = -1;
  char* p = stdloadBmp(reinterpret_cast<const char*>(data), static_cast<int>(size), &w, &h, nullptr);
  if (p) {
    if (w < 0 || h < 0 || static_cast<int64_t>(w) * h > imgmaxpixels) abort();
    unsigned sum = 0;
    for (int64_t i = 0; i < static_cast<int64_t>(w) * h * 4; i++) sum += static_cast<unsigned char>(p[i]);
    (void)sum;
    delete[] p;
  }
  return 0;
}
