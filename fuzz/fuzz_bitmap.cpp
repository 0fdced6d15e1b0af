// libFuzzer target: drawing primitives, blits and conversions on small
// bitmaps with coordinates taken from the input. Each operation reads one
// opcode byte and its arguments as little-endian 32-bit ints (missing bytes
// count as 0); nothing may touch memory outside the pixel buffers, and the
// primitives must leave every alpha byte as it was.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "win_bitmap.h"

namespace {

void check(bool ok) {
  if (!ok) abort();
}

// Input hands out bytes in order and yields 0 once they run out, so any input length gives a
// complete run.
struct Input {
  const uint8_t* p;
  size_t n;
  int byte() {
    if (!n) return 0;
    n--;
    return *p++;
  }
  int word() {
    uint32_t v = 0;
    // The four bytes are taken little-endian. For example, 01 02 00 00 gives 0x201 = 513.
    for (int k = 0; k < 4; k++) v |= (uint32_t)byte() << (8 * k);
    return (int)v;
  }
  // Small values most of the time, so that shapes cross the bitmaps.
  int coord() {
    int sel = byte();
    // A selector below 200 (200 of 256 values) takes the next byte as signed, from -128 to 127.
    // Any other selector takes a full word.
    return sel < 200 ? (int)(int8_t)byte() : word();
  }
};

// Byte 3 of each pixel is the alpha, and all of them were set to 0x5A, so any other value means a
// primitive wrote alpha.
bool alphakept(Nydbitmap& b) {
  for (int y = 0; y < b.height; y++)
    for (int x = 0; x < b.width; x++)
      if (b.row(y)[4 * x + 3] != 0x5A) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The static initializer runs initcolortab once per process, before the first bitmap is made.
  static bool ready = (initcolortab(), true);
  (void)ready;
  Input in{data, size};
  Nydbitmap* bm[3];
  for (auto& b : bm) {
    // Each dimension is 0 to 39, so empty bitmaps are exercised too.
    b = new Nydbitmap(nullptr, in.byte() % 40, in.byte() % 40);
    b->erase(0x808080);
    b->erasealpha(0x5A);
  }
  for (int ops = 0; in.n && ops < 64; ops++) {
    int op = in.byte();
    // One opcode picks destination, source and mask by its base-3 digits. For example, op 22 gives
    // d=bm[1], s=bm[1], m=bm[2], and case (22>>3)%24 = 2.
    Nydbitmap* d = bm[op % 3];
    Nydbitmap* s = bm[(op / 3) % 3];
    Nydbitmap* m = bm[(op / 9) % 3];
    int a = in.coord(), b = in.coord(), c = in.coord(), e = in.coord(), f = in.coord(), g = in.coord();
    int col = in.word();
    // op>>3 runs from 0 to 31, so indices 24 to 31 wrap to cases 0 to 7, which are drawn twice as
    // often.
    switch ((op >> 3) % 24) {
      case 0: d->drawline(a, b, c, e, col); check(alphakept(*d)); break;
      case 1: d->drawbox(a, b, c, e, col); check(alphakept(*d)); break;
      case 2: d->drawboxf(a, b, c, e, col); check(alphakept(*d)); break;
      case 3: d->drawboxtrame(a, b, c, e, col, ~col, f); check(alphakept(*d)); break;
      case 4: d->drawcircle(a, b, c, e, col); check(alphakept(*d)); break;
      case 5: d->drawcirclef(a, b, c, e, col); check(alphakept(*d)); break;
      case 6:
      case 7: {
        Pointw p[4] = {{a, b, 1, (float)c, (float)e}, {c, e, 1, (float)f, (float)g},
                       {f, g, 1, (float)a, (float)b}, {g, a, 1, (float)b, (float)c}};
        int n = 3 + (op & 1);
        // Case 7 uses the color-keyed variant when col is odd, with col>>1 as the key, and the
        // plain one otherwise. Both take s as source.
        if ((op >> 3) % 24 == 6)
          d->drawflatpoly(p, n, col);
        else if (col & 1)
          d->drawpolybiggercolorkey(p, n, s, col >> 1);
        else
          d->drawpoly(p, n, s);
        check(alphakept(*d));
        break;
      }
      case 8: d->blit(a, b, s, c, e, f, g); break;
      case 9: d->blit(a, b, s, c, e, f, g, col); break;
      case 10: d->bliteor(a, b, s, c, e, f, g); break;
      case 11: d->blitadd(a, b, s, c, e, f, g); break;
      case 12: d->blitmul(a, b, s, c, e, f, g); break;
      case 13: d->blitalphatogray(a, b, s, c, e, f, g); break;
      case 14: d->blitgraytoalpha(a, b, s, c, e, f, g); break;
      case 15: d->blitalpha(a, b, s, c, e, f, g); break;
      case 16: d->blitalpha(a, b, s, c, e, m, col & 63, (col >> 6) & 63, f, g); break;
      case 17: d->blitalphaconst(a, b, s, c, e, f, g, col); break;
      // These cases read two more coordinates after col, so they consume more input.
      case 18: d->stretch(a, b, c, e, s, f, g, in.coord(), in.coord()); break;
      case 19: d->stretch(a, b, c, e, s, f, g, in.coord(), in.coord(), col); break;
      case 20: d->scale(s); break;
      case 21: d->rgb2yuv(); d->yuv2rgb(); break;
      case 22: {
        // The buffers hold one byte per pixel, and the quarter plane is half width by half height,
        // rounded down. For example, 5x3 gives 15 and 2 bytes.
        std::vector<uint8_t> full((size_t)d->width * d->height), q((size_t)(d->width / 2) * (d->height / 2));
        std::vector<uint8_t> q2(q.size()), q3(q.size());
        d->extract(full.data(), a % 4);
        d->insert(full.data(), b % 4);
        d->extract4(q.data(), c % 4);
        d->insert4(q.data(), e % 4);
        d->rgb2yuv411(full.data(), q2.data(), q3.data());
        d->yuv2rgb411(full.data(), q2.data(), q3.data());
        break;
      }
      default: d->erasealpha(0x5A); break;
    }
    // Alpha is reset after every operation, since blits and conversions may change it. This keeps
    // the next primitive's check meaningful.
    for (auto& bb : bm) bb->erasealpha(0x5A);
  }
  for (auto& b : bm) delete b;
  return 0;
}
