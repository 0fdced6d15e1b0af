// Rectangle clipping and the blits between bitmaps: copies, keyed copies,
// XOR, add, multiply, alpha blends, alpha/gray moves, stretch and scale.
#include <cstring>

#include "win_bitmap.h"

namespace {

inline bool inside(int64_t x, int64_t w, int64_t size) { return x >= 0 && w > 0 && x + w <= size; }

inline bool matches(const unsigned char* s, int key) {
  return s[0] == (unsigned char)key && s[1] == (unsigned char)(key >> 8) && s[2] == (unsigned char)(key >> 16);
}

// Calls f(d, s) on each destination pixel and its source pixel, rows
// top-down and pixels left to right, after clip accepted the rectangle.
template <class F>
void eachpixel(Nydbitmap* dst, int x, int y, Nydbitmap* src, int sx, int sy, int w, int h, F f) {
  for (int j = 0; j < h; j++) {
    unsigned char* d = dst->row(y + j) + 4 * (intptr_t)x;
    const unsigned char* s = src->row(sy + j) + 4 * (intptr_t)sx;
    for (int i = 0; i < w; i++, d += 4, s += 4) f(d, s);
  }
}

}  // namespace

int Nydbitmap::clip(int& x, int& y, Nydbitmap* src, int& sx, int& sy, int& w, int& h) {
  if (!src) return 0;
  int64_t X = x, Y = y, SX = sx, SY = sy, Wd = w, Hd = h;
  const int64_t DW = width, DH = height, SW = src->width, SH = src->height;
  if (Wd <= 0 || Hd <= 0 || X >= DW || Y >= DH || SX >= SW || SY >= SH) return 0;
  if (X + Wd > DW) Wd = DW - X;
  if (Y + Hd > DH) Hd = DH - Y;
  if (SX + Wd > SW) Wd = SW - SX;
  if (SY + Hd > SH) Hd = SH - SY;
  if (X < 0) {
    Wd += X;
    SX -= X;
    X = 0;
  }
  if (Y < 0) {
    Hd += Y;
    SY -= Y;
    Y = 0;
  }
  if (Wd <= 0 || Hd <= 0) return 0;
  if (SX < 0) {
    Wd += SX;
    X -= SX;
    SX = 0;
  }
  if (SY < 0) {
    Hd += SY;
    Y -= SY;
    SY = 0;
  }
  if (!inside(X, Wd, DW) || !inside(Y, Hd, DH) || !inside(SX, Wd, SW) || !inside(SY, Hd, SH)) return 0;
  x = (int)X, y = (int)Y, sx = (int)SX, sy = (int)SY, w = (int)Wd, h = (int)Hd;
  return 1;
}

int Nydbitmap::clipdoublesrc(int& x, int& y, Nydbitmap* src, int& sx, int& sy, Nydbitmap* mask, int& mx,
                             int& my, int& w, int& h) {
  if (!src || !mask) return 0;
  int64_t X = x, Y = y, SX = sx, SY = sy, MX = mx, MY = my, Wd = w, Hd = h;
  const int64_t DW = width, DH = height, SW = src->width, SH = src->height, MW = mask->width,
                MH = mask->height;
  if (Wd <= 0 || Hd <= 0 || X >= DW || Y >= DH || SX >= SW || SY >= SH || MX >= MW || MY >= MH) return 0;
  if (X + Wd > DW) Wd = DW - X;
  if (Y + Hd > DH) Hd = DH - Y;
  if (SX + Wd > SW) Wd = SW - SX;
  if (SY + Hd > SH) Hd = SH - SY;
  if (MX + Wd > MW) Wd = MW - MX;
  if (MY + Hd > MH) Hd = MH - MY;
  if (X < 0) {
    Wd += X;
    SX -= X;
    MX -= X;
    X = 0;
  }
  if (Y < 0) {
    Hd += Y;
    SY -= Y;
    MY -= Y;
    Y = 0;
  }
  if (Wd <= 0 || Hd <= 0) return 0;
  if (SX < 0) {
    Wd += SX;
    X -= SX;
    MX -= SX;
    SX = 0;
  }
  if (SY < 0) {
    Hd += SY;
    Y -= SY;
    MY -= SY;
    SY = 0;
  }
  if (Wd <= 0 || Hd <= 0) return 0;
  if (MX < 0) {
    Wd += MX;
    X -= MX;
    SX -= MX;
    MX = 0;
  }
  if (MY < 0) {
    Hd += MY;
    Y -= MY;
    SY -= MY;
    MY = 0;
  }
  if (!inside(X, Wd, DW) || !inside(Y, Hd, DH) || !inside(SX, Wd, SW) || !inside(SY, Hd, SH) ||
      !inside(MX, Wd, MW) || !inside(MY, Hd, MH))
    return 0;
  x = (int)X, y = (int)Y, sx = (int)SX, sy = (int)SY, mx = (int)MX, my = (int)MY, w = (int)Wd, h = (int)Hd;
  return 1;
}

namespace {

inline int64_t ceildiv(int64_t a, int64_t b) { return (a + b - 1) / b; }  // a >= 0, b > 0

// Destination pixel x + i shows source pixel sx + floor(i sw / w): keeps the
// i in 0 .. w - 1 whose destination lies in 0 .. D - 1 and whose source
// lies in 0 .. S - 1. They form one run, the source index growing with i.
// Every operand is an int, so no product below reaches 2^63.
bool stretchaxis(int64_t x, int64_t w, int64_t sx, int64_t sw, int64_t D, int64_t S, Stretchaxis& a) {
  if (w <= 0 || sw <= 0 || sx >= S) return false;
  int64_t lo = x < 0 ? -x : 0, hi = D - x < w ? D - x : w;
  // floor(i sw / w) >= -sx exactly when i sw >= -sx w; and < S - sx
  // exactly when i sw < (S - sx) w.
  if (sx < 0) {
    int64_t first = ceildiv(-sx * w, sw);
    if (first > lo) lo = first;
  }
  int64_t end = ceildiv((S - sx) * w, sw);
  if (end < hi) hi = end;
  if (lo >= hi) return false;
  int64_t p = lo * sw, src = sx + p / w, last = sx + (hi - 1) * sw / w;
  if (src < 0 || last >= S || x + lo < 0 || x + hi > D) return false;
  a.first = (int)(x + lo);
  a.count = (int)(hi - lo);
  a.src = (int)src;
  a.rem = p % w;
  a.qstep = sw / w;
  a.rstep = sw % w;
  a.den = w;
  return true;
}

}  // namespace

int Nydbitmap::clipstretch(int x, int y, int w, int h, Nydbitmap* src, int sx, int sy, int sw, int sh,
                           Stretchaxis& ax, Stretchaxis& ay) {
  if (!src) return 0;
  return stretchaxis(x, w, sx, sw, width, src->width, ax) && stretchaxis(y, h, sy, sh, height, src->height, ay);
}

void Nydbitmap::blit(int x, int y, Nydbitmap* src, int sx, int sy, int w, int h) {
  if (!clip(x, y, src, sx, sy, w, h)) return;
  size_t n = 4 * (size_t)w;
  // Onto the same bitmap the rectangle moves as a whole: rows bottom-up
  // when the destination lies lower, memmove within each row.
  if (src == this && y > sy) {
    for (int j = h - 1; j >= 0; j--) memmove(row(y + j) + 4 * (intptr_t)x, src->row(sy + j) + 4 * (intptr_t)sx, n);
  } else {
    for (int j = 0; j < h; j++) memmove(row(y + j) + 4 * (intptr_t)x, src->row(sy + j) + 4 * (intptr_t)sx, n);
  }
}

void Nydbitmap::blit(int x, int y, Nydbitmap* src, int sx, int sy, int w, int h, int key) {
  if (!clip(x, y, src, sx, sy, w, h)) return;
  eachpixel(this, x, y, src, sx, sy, w, h, [key](unsigned char* d, const unsigned char* s) {
    if (matches(s, key)) return;
    unsigned char b = s[0], g = s[1], r = s[2];
    d[0] = b, d[1] = g, d[2] = r;
  });
}

void Nydbitmap::bliteor(int x, int y, Nydbitmap* src, int sx, int sy, int w, int h) {
  if (!clip(x, y, src, sx, sy, w, h)) return;
  eachpixel(this, x, y, src, sx, sy, w, h, [](unsigned char* d, const unsigned char* s) {
    unsigned char b = s[0], g = s[1], r = s[2];
    d[0] ^= b, d[1] ^= g, d[2] ^= r;
  });
}

void Nydbitmap::blitadd(int x, int y, Nydbitmap* src, int sx, int sy, int w, int h) {
  if (!clip(x, y, src, sx, sy, w, h)) return;
  eachpixel(this, x, y, src, sx, sy, w, h, [](unsigned char* d, const unsigned char* s) {
    unsigned char b = s[0], g = s[1], r = s[2];
    d[0] = coloradd[b + 256 * d[0]];
    d[1] = coloradd[g + 256 * d[1]];
    d[2] = coloradd[r + 256 * d[2]];
  });
}

void Nydbitmap::blitmul(int x, int y, Nydbitmap* src, int sx, int sy, int w, int h) {
  if (!clip(x, y, src, sx, sy, w, h)) return;
  eachpixel(this, x, y, src, sx, sy, w, h, [](unsigned char* d, const unsigned char* s) {
    unsigned char b = s[0], g = s[1], r = s[2];
    d[0] = (unsigned char)mul(b, d[0]);
    d[1] = (unsigned char)mul(g, d[1]);
    d[2] = (unsigned char)mul(r, d[2]);
  });
}

void Nydbitmap::blitalphatogray(int x, int y, Nydbitmap* src, int sx, int sy, int w, int h) {
  if (!clip(x, y, src, sx, sy, w, h)) return;
  eachpixel(this, x, y, src, sx, sy, w, h, [](unsigned char* d, const unsigned char* s) {
    unsigned char a = s[3];
    d[0] = d[1] = d[2] = a;
  });
}

void Nydbitmap::blitgraytoalpha(int x, int y, Nydbitmap* src, int sx, int sy, int w, int h) {
  if (!clip(x, y, src, sx, sy, w, h)) return;
  eachpixel(this, x, y, src, sx, sy, w, h, [](unsigned char* d, const unsigned char* s) { d[3] = s[2]; });
}

void Nydbitmap::blitalpha(int x, int y, Nydbitmap* src, int sx, int sy, int w, int h) {
  if (!clip(x, y, src, sx, sy, w, h)) return;
  eachpixel(this, x, y, src, sx, sy, w, h, [](unsigned char* d, const unsigned char* s) {
    int a = s[3], b = s[0], g = s[1], r = s[2];
    // blend(0, s, d) is d and blend(255, s, d) is s: opaque and clear
    // pixels skip the tables.
    if (a == 0) return;
    if (a == 255) {
      d[0] = (unsigned char)b, d[1] = (unsigned char)g, d[2] = (unsigned char)r, d[3] = 255;
      return;
    }
    // colormul is symmetric: its row a holds mul(a, .) contiguously. See
    // Nydbitmap::blend for why the sum needs no saturation.
    const unsigned char* ma = colormul + 256 * a;
    const unsigned char* mna = colormul + 256 * (255 - a);
    d[0] = (unsigned char)(ma[b] + mna[d[0]]);
    d[1] = (unsigned char)(ma[g] + mna[d[1]]);
    d[2] = (unsigned char)(ma[r] + mna[d[2]]);
    d[3] = (unsigned char)(ma[a] + mna[d[3]]);
  });
}

void Nydbitmap::blitalpha(int x, int y, Nydbitmap* src, int sx, int sy, Nydbitmap* mask, int mx, int my,
                          int w, int h) {
  if (!clipdoublesrc(x, y, src, sx, sy, mask, mx, my, w, h)) return;
  for (int j = 0; j < h; j++) {
    unsigned char* d = row(y + j) + 4 * (intptr_t)x;
    const unsigned char* s = src->row(sy + j) + 4 * (intptr_t)sx;
    const unsigned char* m = mask->row(my + j) + 4 * (intptr_t)mx;
    for (int i = 0; i < w; i++, d += 4, s += 4, m += 4) {
      int b = s[0], g = s[1], r = s[2];
      int mb = m[0], mg = m[1], mr = m[2];
      d[0] = (unsigned char)blend(mb, b, d[0]);
      d[1] = (unsigned char)blend(mg, g, d[1]);
      d[2] = (unsigned char)blend(mr, r, d[2]);
    }
  }
}

void Nydbitmap::blitalphaconst(int x, int y, Nydbitmap* src, int sx, int sy, int w, int h, int alpha) {
  if (!clip(x, y, src, sx, sy, w, h)) return;
  int a = alpha & 255;
  eachpixel(this, x, y, src, sx, sy, w, h, [a](unsigned char* d, const unsigned char* s) {
    int b = s[0], g = s[1], r = s[2];
    d[0] = (unsigned char)blend(a, b, d[0]);
    d[1] = (unsigned char)blend(a, g, d[1]);
    d[2] = (unsigned char)blend(a, r, d[2]);
  });
}

void Nydbitmap::blitalphaconst(int x, int y, Nydbitmap* src, int sx, int sy, int w, int h, int alpha, int key) {
  if (!clip(x, y, src, sx, sy, w, h)) return;
  int a = alpha & 255;
  eachpixel(this, x, y, src, sx, sy, w, h, [a, key](unsigned char* d, const unsigned char* s) {
    if (matches(s, key)) return;
    int b = s[0], g = s[1], r = s[2];
    d[0] = (unsigned char)blend(a, b, d[0]);
    d[1] = (unsigned char)blend(a, g, d[1]);
    d[2] = (unsigned char)blend(a, r, d[2]);
  });
}

namespace {

// Moves a source index and its remainder on by one destination pixel.
inline void advance(const Stretchaxis& a, int64_t& at, int64_t& rem) {
  at += a.qstep;
  rem += a.rstep;
  if (rem >= a.den) {
    rem -= a.den;
    at++;
  }
}

// One destination row of a stretch along the axis: its pixels from d,
// reading the source row s. No division, and no drift however the sizes
// divide.
template <bool Keyed>
void stretchrow(unsigned char* d, const unsigned char* s, const Stretchaxis& axis, int key) {
  const Stretchaxis a = axis;  // a copy, kept in registers: d's stores cannot alias it
  int64_t c = 0, rem = a.rem;
  for (int i = 0; i < a.count; i++, d += 4) {
    const unsigned char* p = s + 4 * c;
    if (!Keyed || !matches(p, key)) {
      unsigned char b = p[0], g = p[1], r = p[2];
      d[0] = b, d[1] = g, d[2] = r;
    }
    advance(a, c, rem);
  }
}

}  // namespace

void Nydbitmap::stretchrows(int x, int y, int w, int h, Nydbitmap* src, int sx, int sy, int sw, int sh, int key,
                            bool keyed) {
  Stretchaxis ax, ay;
  if (!clipstretch(x, y, w, h, src, sx, sy, sw, sh, ax, ay)) return;
  // Rows step through the source as the columns do.
  int64_t r = ay.src, rem = ay.rem;
  for (int j = 0; j < ay.count; j++) {
    unsigned char* d = row(ay.first + j) + 4 * (intptr_t)ax.first;
    const unsigned char* s = src->row((int)r) + 4 * (intptr_t)ax.src;
    if (keyed)
      stretchrow<true>(d, s, ax, key);
    else
      stretchrow<false>(d, s, ax, key);
    advance(ay, r, rem);
  }
}

void Nydbitmap::stretch(int x, int y, int w, int h, Nydbitmap* src, int sx, int sy, int sw, int sh) {
  stretchrows(x, y, w, h, src, sx, sy, sw, sh, 0, false);
}

void Nydbitmap::stretch(int x, int y, int w, int h, Nydbitmap* src, int sx, int sy, int sw, int sh, int key) {
  stretchrows(x, y, w, h, src, sx, sy, sw, sh, key, true);
}

namespace {

// Area-weighted mean of one byte over a run of source pixels: start byte p,
// start fraction f and span d in 1/65536 of a pixel.
inline int64_t haverage(const unsigned char* p, int64_t f, int64_t d) {
  int64_t n = f + d, sum = 0;
  while (n > 65535) {
    sum += (65536 - f) * *p;
    p += 4;
    n -= 65536;
    f = 0;
  }
  if (n != f) sum += (n - f) * *p;
  return d ? sum / d : sum;
}

}  // namespace

void Nydbitmap::scale(Nydbitmap* src) {
  if (!src || width <= 0 || height <= 0) return;
  // Sums in 64 bits: no shrink factor overflows them.
  const int64_t dx = ((int64_t)src->width << 16) / width, dy = ((int64_t)src->height << 16) / height;
  int64_t fy = 0;
  for (int j = 0; j < height; j++, fy += dy) {
    unsigned char* d = row(j);
    int64_t fx = 0;
    for (int i = 0; i < width; i++, fx += dx, d += 4) {
      for (int c = 0; c < 4; c++) {
        int64_t g = fy & 0xFFFF, n = g + dy, sum = 0, r = fy >> 16;
        const unsigned char* base = nullptr;
        auto rowvalue = [&](int64_t sr) {
          base = src->row((int)sr) + 4 * (fx >> 16) + c;
          return haverage(base, fx & 0xFFFF, dx);
        };
        while (n > 65535) {
          sum += (65536 - g) * rowvalue(r);
          r++;
          n -= 65536;
          g = 0;
        }
        if (n != g) sum += (n - g) * rowvalue(r);
        d[c] = (unsigned char)(dy ? sum / dy : sum);
      }
    }
  }
}
