// libFuzzer target: the "FNT0" loader, and measuring and drawing text in
// whatever font it accepts. A loaded font must keep its invariants: every
// glyph's columns inside the strip.
#include <cstdint>
#include <cstdlib>

#include "win_bitmap.h"
#include "win_font.h"

namespace {

void check(bool ok) {
  if (!ok) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = (initcolortab(), true);
  (void)ready;
  if (size > (1 << 20)) return 0;
  Nydfont f;
  if (f.load(data, (int)size)) return 0;
  check(f.n >= 1 && f.w >= 0 && f.h >= 0 && f.offsets[0] >= 0 && f.offsets[f.n] <= f.w);
  for (int i = 0; i < f.n; i++) check(f.offsets[i] <= f.offsets[i + 1]);
  // The text is the input itself, drawn at a few places and alignments.
  const char* text = (const char*)data;
  int len = size > 64 ? 64 : (int)size;
  check(f.stringH(text, len) == f.h);
  (void)f.stringW(text, len);
  (void)f.width();
  Nydbitmap b(nullptr, 17, 13);
  b.erase(0);
  const int xs[] = {-20, -3, 0, 5, 16, 40};
  for (int x : xs)
    for (int align = 0; align < 16; align += 5)
      b.drawtext(x, x / 2, align, text, len, 0xFFFFFF, (x & 1) ? -1 : 0x102030, &f);
  return 0;
}
