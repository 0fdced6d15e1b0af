// libFuzzer target: both GIF readers over arbitrary bytes, then the writer
// (median cut and projection) over a small composed image, which must read
// back at its size.
// The decoders keep their real size limits, which every result must respect.
#include <cstdint>
#include <cstdlib>

#include "imgcodecs.h"
#include "prodbuffer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1 << 24)) return 0;
  const char* bytes = reinterpret_cast<const char*>(data);
  GifPict* pict = stdloadGifAnimated(nullptr, bytes, static_cast<int>(size));
  if (pict) {
    int64_t total = 0;  // the frames together keep within the limit of one image
    for (GifImage* i = pict->first; i; i = i->next) {
      if (i->left < 0 || i->top < 0 || i->left + i->width > pict->width || i->top + i->height > pict->height)
        abort();
      total += static_cast<int64_t>(i->width) * i->height;
    }
    if (!imgsizeok(pict->width, pict->height) || total > IMG_MAXPIXELS) abort();
    delete pict;
  }
  int w = -1, h = -1;
  char* p = stdloadGif(nullptr, bytes, static_cast<int>(size), &w, &h);
  if (!p) return 0;
  if (w < 0 || h < 0 || !imgsizeok(w, h)) abort();
  if (w > 0 && h > 0 && static_cast<int64_t>(w) * h <= 4096) {
    int bits = 1 + size % 8;
    unsigned char palette[256 * 3];
    for (int i = 0; i < 256 * 3; i++) palette[i] = data[i % size];
    Prodbuffer out;
    stdmakeGif(nullptr, &out, p, w, h, bits, size & 1, (size & 2) ? palette : nullptr);
    int w2, h2;
    char* back = stdloadGif(nullptr, out.getstart(), out.getsize(), &w2, &h2);
    if (!back || w2 != w || h2 != h) abort();
    delete[] back;
  }
  delete[] p;
  return 0;
}
