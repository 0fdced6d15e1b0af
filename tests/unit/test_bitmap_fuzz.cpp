// A short seeded random run of every primitive, blit and conversion with
// wild coordinates and sizes: nothing may read or write outside a pixel
// buffer (the sanitizer build checks), and primitives never write alpha.
#include <climits>
#include <random>
#include <vector>

#include "bitmap_helpers.h"
#include "win_font.h"

namespace {

// Every test of this fixture draws its coordinates, colours, bitmaps and polygons from one
// generator, so each iteration's values depend on all the draws before it.
class BitmapFuzz : public BitmapTest {
 protected:
  // The fixed seed gives the same sequence on each run, so the iteration number printed by a
  // failing assertion points at a reproducible case.
  std::mt19937 rng{20261214};

  // Both bounds are inclusive, and a fresh distribution is built on each call from the shared
  // generator.
  int any(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
  // Mostly small values around the bitmaps, sometimes extremes.
  int coord() {
    static const int wild[] = {INT_MIN, INT_MIN + 1, -1073741824, -65536, -32768, 32767, 32768,
                               65536, 1073741823, INT_MAX - 1, INT_MAX};
    // One draw in ten takes a table extreme, one takes any int, and eight take -40 to 60, which
    // lies around bitmaps of at most 33 pixels.
    switch (any(0, 9)) {
      // The index range 0 to 10 covers all eleven table entries.
      case 0: return wild[any(0, 10)];
      case 1: return any(INT_MIN, INT_MAX);
      default: return any(-40, 60);
    }
  }
  int colour() { return any(INT_MIN, INT_MAX); }
  std::unique_ptr<Nydbitmap> bitmap() {
    // Each side is zero one time in six, independently, so empty and one-dimensional bitmaps get
    // drawn into too.
    int w = any(0, 5) ? any(0, 33) : 0, h = any(0, 5) ? any(0, 33) : 0;
    auto b = make(w, h, any(0, 0xFFFFFF));
    // Alpha is set to 0x5A everywhere so that the check after each primitive sees any alpha byte
    // it overwrote.
    b->erasealpha(0x5A);
    return b;
  }
  float texcoord() {
    // One value in six is a table extreme or a random int turned to float, one is a real within
    // ±1e9, and the rest are small integers.
    switch (any(0, 5)) {
      case 0: return (float)coord();
      case 1: return std::uniform_real_distribution<float>(-1e9f, 1e9f)(rng);
      default: return (float)any(-40, 60);
    }
  }
  std::vector<Pointw> polygon() {
    // Polygons of one or two vertices are included, so degenerate shapes reach each polygon
    // routine.
    std::vector<Pointw> p(any(1, 7));
    for (auto& v : p) {
      v.x = coord();
      v.y = coord();
      // The weight is 1 twenty times in twenty-one; otherwise it is an integer from -2 to 2, zero
      // included.
      v.w = any(0, 20) ? 1.0f : (float)any(-2, 2);
      v.u = texcoord();
      v.v = texcoord();
    }
    return p;
  }
};

TEST_F(BitmapFuzz, PrimitivesStayInsideAndKeepAlpha) {
  for (int iter = 0; iter < 20000; iter++) {
    auto b = bitmap(), t = bitmap();
    auto p = polygon();
    int n = (int)p.size();
    // The seventeen cases 0 to 16 are drawn evenly.
    switch (any(0, 16)) {
      case 0: b->drawplot(coord(), coord(), colour()); break;
      case 1: b->drawline(coord(), coord(), coord(), coord(), colour()); break;
      case 2: b->drawhorizontalline(coord(), coord(), coord(), colour()); break;
      case 3: b->drawverticalline(coord(), coord(), coord(), colour()); break;
      case 4: b->drawhorizontaltrame(coord(), coord(), coord(), colour(), colour()); break;
      case 5: b->drawbox(coord(), coord(), coord(), coord(), colour()); break;
      case 6: b->drawboxf(coord(), coord(), coord(), coord(), colour()); break;
      case 7: b->drawboxtrame(coord(), coord(), coord(), coord(), colour(), colour(), coord()); break;
      case 8: b->drawflatpoly(p.data(), n, colour()); break;
      case 9: b->drawpoly(p.data(), n, t.get()); break;
      case 10: b->drawpolybigger(p.data(), n, t.get()); break;
      case 11: b->drawpolycolorkey(p.data(), n, t.get(), colour()); break;
      case 12: b->drawpolybiggercolorkey(p.data(), n, t.get(), colour()); break;
      case 13: b->drawcircle(coord(), coord(), coord(), coord(), colour()); break;
      case 14: b->drawcirclef(coord(), coord(), coord(), coord(), colour()); break;
      case 15: {
        // The font must initialise before systemFont is passed on; ASSERT stops the test there if
        // it fails.
        ASSERT_EQ(0, initsystemfont());
        std::string text(any(0, 12), ' ');
        // Every byte value from 0 to 255 can appear, including zero and the high half.
        for (auto& ch : text) ch = (char)any(0, 255);
        b->drawtext(coord(), coord(), any(-20, 20), text.data(), (int)text.size(), colour(),
                    any(0, 1) ? -1 : colour(), systemFont);
        break;
      }
      case 16: {
        const unsigned char strip[12] = {0, 255, 128, 7, 0, 255, 128, 7, 0, 255, 128, 7};
        b->drawchar(coord(), coord(), strip, any(0, 4), any(0, 3), 4, colour(), any(0, 1) ? -1 : colour());
        break;
      }
    }
    // Zero-sized bitmaps skip this loop, so for them only the sanitizer checks the call.
    for (int y = 0; y < b->height; y++)
      for (int x = 0; x < b->width; x++) ASSERT_EQ(0x5A, alpha(b.get(), x, y)) << iter;
  }
}

TEST_F(BitmapFuzz, BlitsAndConversionsStayInside) {
  for (int iter = 0; iter < 20000; iter++) {
    // The source is null one time in five, and then the destination is blitted onto itself.
    auto d = bitmap(), s = any(0, 4) ? bitmap() : nullptr, m = bitmap();
    Nydbitmap* src = s ? s.get() : d.get();  // sometimes onto itself
    int x = coord(), y = coord(), sx = coord(), sy = coord(), w = coord(), h = coord();
    switch (any(0, 14)) {
      case 0: d->blit(x, y, src, sx, sy, w, h); break;
      case 1: d->blit(x, y, src, sx, sy, w, h, colour()); break;
      case 2: d->bliteor(x, y, src, sx, sy, w, h); break;
      case 3: d->blitadd(x, y, src, sx, sy, w, h); break;
      case 4: d->blitmul(x, y, src, sx, sy, w, h); break;
      case 5: d->blitalphatogray(x, y, src, sx, sy, w, h); break;
      case 6: d->blitgraytoalpha(x, y, src, sx, sy, w, h); break;
      case 7: d->blitalpha(x, y, src, sx, sy, w, h); break;
      case 8: d->blitalpha(x, y, src, sx, sy, m.get(), coord(), coord(), w, h); break;
      case 9: d->blitalphaconst(x, y, src, sx, sy, w, h, colour()); break;
      case 10: d->blitalphaconst(x, y, src, sx, sy, w, h, colour(), colour()); break;
      case 11: d->stretch(x, y, w, h, src, sx, sy, coord(), coord()); break;
      case 12: d->stretch(x, y, w, h, src, sx, sy, coord(), coord(), colour()); break;
      case 13: d->scale(src); break;
      case 14: {
        // The quarter size halves each side rounding down, so a bitmap one pixel wide or high gets
        // empty chroma and quarter buffers.
        int full = d->width * d->height, quarter = (d->width / 2) * (d->height / 2);
        // Exactly sized heap buffers, so that any overrun is caught.
        std::vector<unsigned char> yb(full), ub(quarter), vb(quarter), cb(full), qb(quarter);
        int index = any(-1, 3);
        // Each conversion is followed by its inverse on the same buffers, so an insert reads
        // exactly the buffer its extract just filled.
        d->rgb2yuv();
        d->yuv2rgb();
        d->rgb2yuv411(yb.data(), ub.data(), vb.data());
        d->yuv2rgb411(yb.data(), ub.data(), vb.data());
        d->extract(cb.data(), index);
        d->insert(cb.data(), index);
        d->extract4(qb.data(), index);
        d->insert4(qb.data(), index);
        break;
      }
    }
  }
}

}  // namespace
