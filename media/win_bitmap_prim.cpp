// Drawing primitives: points, lines, boxes, hatches, polygons (flat and
// textured) and ellipses. Only B, G and R are written; everything is clipped
// to the bitmap before a row or a pixel is touched.
#include <cmath>
#include <cstdlib>

#include "win_bitmap.h"
#include "win_bitmap_line.h"

namespace {

// Float to integer, truncating toward zero, without undefined behaviour for
// values out of range (clamped) or NaN (0).
inline int64_t ftoi(double f) {
  if (f != f) return 0;
  if (f >= 4.0e18) return (int64_t)4e18;
  if (f <= -4.0e18) return -(int64_t)4e18;
  return (int64_t)f;
}

inline void setpix(unsigned char* p, int colour) {
  p[0] = (unsigned char)colour;
  p[1] = (unsigned char)(colour >> 8);
  p[2] = (unsigned char)(colour >> 16);
}

// Clipped spans; coordinates in 64 bits so callers may pass x + w - 1 etc.
void hline(Nydbitmap* b, int64_t x1, int64_t x2, int64_t y, int colour) {
  if (y < 0 || y >= b->height) return;
  if (x2 < x1) {
    int64_t t = x1;
    x1 = x2;
    x2 = t;
  }
  if (x2 < 0 || x1 >= b->width) return;
  if (x1 < 0) x1 = 0;
  if (x2 > b->width - 1) x2 = b->width - 1;
  unsigned char* p = b->row((int)y) + 4 * x1;
  unsigned char c0 = (unsigned char)colour, c1 = (unsigned char)(colour >> 8), c2 = (unsigned char)(colour >> 16);
  for (int64_t x = x1; x <= x2; x++, p += 4) {
    p[0] = c0;
    p[1] = c1;
    p[2] = c2;
  }
}

void vline(Nydbitmap* b, int64_t x, int64_t y1, int64_t y2, int colour) {
  if (x < 0 || x >= b->width) return;
  if (y2 < y1) {
    int64_t t = y1;
    y1 = y2;
    y2 = t;
  }
  if (y2 < 0 || y1 >= b->height) return;
  if (y1 < 0) y1 = 0;
  if (y2 > b->height - 1) y2 = b->height - 1;
  for (int64_t y = y1; y <= y2; y++) setpix(b->row((int)y) + 4 * x, colour);
}

// Odd x in colour1, even x in colour2.
void htrame(Nydbitmap* b, int64_t x1, int64_t x2, int64_t y, int colour1, int colour2) {
  if (y < 0 || y >= b->height) return;
  if (x2 < x1) {
    int64_t t = x1;
    x1 = x2;
    x2 = t;
  }
  if (x2 < 0 || x1 >= b->width) return;
  if (x1 < 0) x1 = 0;
  if (x2 > b->width - 1) x2 = b->width - 1;
  unsigned char* p = b->row((int)y) + 4 * x1;
  for (int64_t x = x1; x <= x2; x++, p += 4) setpix(p, (x & 1) ? colour1 : colour2);
}

}  // namespace

int Nydbitmap::drawplot(int x, int y, int colour) {
  if (x >= 0 && x < width && y >= 0 && y < height) setpix(row(y) + 4 * (intptr_t)x, colour);
  return 0;
}

int Nydbitmap::drawhorizontalline(int x1, int x2, int y, int colour) {
  hline(this, x1, x2, y, colour);
  return 0;
}

int Nydbitmap::drawverticalline(int x, int y1, int y2, int colour) {
  vline(this, x, y1, y2, colour);
  return 0;
}

int Nydbitmap::drawhorizontaltrame(int x1, int x2, int y, int colour1, int colour2) {
  htrame(this, x1, x2, y, colour1, colour2);
  return 0;
}

// Only the steps of the line that lie inside are walked (clipline), from
// the error term the whole line has there: the pixels inside are those of
// the whole line, and a line far longer than the bitmap costs what its
// visible part costs.
int Nydbitmap::drawline(int x1, int y1, int x2, int y2, int colour) {
  Lineclip c;
  if (!clipline(x1, y1, x2, y2, width, height, c)) return 0;
  // Byte offsets rather than pointers: the moves after the last pixel may
  // leave the buffer.
  const intptr_t along = c.byrow ? pitch : 4, aside = c.byrow ? 4 * c.side : (intptr_t)pitch * c.side;
  intptr_t at = (intptr_t)c.y * pitch + 4 * (intptr_t)c.x;
  uint64_t e = c.error;
  const uint64_t n = c.steps.n, m = c.steps.m;
  for (uint64_t k = 0; k < c.count; k++) {
    setpix(bits + at, colour);
    at += along;
    e += m;
    if (e > n) {
      at += aside;
      e -= n;
    }
  }
  return 0;
}

int Nydbitmap::drawbox(int x, int y, int w, int h, int colour) {
  if (w <= 0 || h <= 0) return 0;
  int64_t x2 = (int64_t)x + w - 1, y2 = (int64_t)y + h - 1;
  hline(this, x, x2, y, colour);
  hline(this, x, x2, y2, colour);
  vline(this, x, y, y2, colour);
  vline(this, x2, y, y2, colour);
  return 0;
}

int Nydbitmap::drawboxf(int x, int y, int w, int h, int colour) {
  if (w <= 0 || h <= 0) return 0;
  int64_t y1 = y < 0 ? 0 : y, y2 = (int64_t)y + h - 1;
  if (y2 > height - 1) y2 = height - 1;
  for (int64_t r = y1; r <= y2; r++) hline(this, x, (int64_t)x + w - 1, r, colour);
  return 0;
}

int Nydbitmap::drawboxtrame(int x, int y, int w, int h, int colour1, int colour2, int mode) {
  if (w <= 0 || h <= 0) return 0;
  int64_t x2 = (int64_t)x + w - 1;
  int64_t y1 = y < 0 ? 0 : y, y2 = (int64_t)y + h - 1;
  if (y2 > height - 1) y2 = height - 1;
  for (int64_t r = y1; r <= y2; r++) {
    bool odd = (r & 1) != 0;
    if (mode <= 0)
      hline(this, x, x2, r, colour2);
    else if (mode >= 4)
      hline(this, x, x2, r, colour1);
    else if (odd)
      htrame(this, x, x2, r, colour1, colour2);
    else if (mode == 1)
      hline(this, x, x2, r, colour2);
    else if (mode == 2)
      htrame(this, x, x2, r, colour2, colour1);
    else
      hline(this, x, x2, r, colour1);
  }
  return 0;
}

namespace {

// One polygon edge walker: a start and an end vertex, the values at the
// current row and their per-row steps.
struct Walker {
  int start, end, dir;
  float x, w, u, v;
  float dx, dw, du, dv;
};

// Walks the edges row by row and calls span(y, walker A, walker B) on each
// row of the bitmap that the polygon covers.
template <class Span>
void walkpoly(const Pointw* p, int n, int H, bool textured, Span span) {
  if (!p || n < 1) return;
  int top = 0;
  int64_t maxy = p[0].y;
  for (int i = 1; i < n; i++) {
    if (p[i].y < p[top].y) top = i;
    if (p[i].y > maxy) maxy = p[i].y;
  }
  Walker wk[2];
  for (int k = 0; k < 2; k++) {
    wk[k].start = wk[k].end = top;
    wk[k].dir = k == 0 ? 1 : n - 1;
    wk[k].x = wk[k].w = wk[k].u = wk[k].v = 0;
    wk[k].dx = wk[k].dw = wk[k].du = wk[k].dv = 0;
  }
  int64_t y = p[top].y < 0 ? 0 : p[top].y;
  for (; y <= maxy && y < H; y++) {
    for (int k = 0; k < 2; k++) {
      Walker& a = wk[k];
      if (p[a.end].y > y) {
        a.x += a.dx;
        if (textured) {
          a.w += a.dw;
          a.u += a.du;
          a.v += a.dv;
        }
        continue;
      }
      do {
        a.start = a.end;
        a.end = (int)(((int64_t)a.end + a.dir) % n);
      } while (p[a.end].y <= y && y < maxy);
      const Pointw& s = p[a.start];
      const Pointw& e = p[a.end];
      a.x = (float)s.x;
      if (textured) {
        a.w = s.w;
        a.u = s.u;
        a.v = s.v;
      }
      if (y < maxy) {
        float dy = (float)((int64_t)e.y - s.y);
        a.dx = (float)((int64_t)e.x - s.x) / dy;
        if (textured) {
          a.dw = (e.w - s.w) / dy;
          a.du = (e.u - s.u) / dy;
          a.dv = (e.v - s.v) / dy;
        }
        if (s.y < y) {
          float k2 = (float)(y - s.y);
          a.x += k2 * a.dx;
          if (textured) {
            a.w += k2 * a.dw;
            a.u += k2 * a.du;
            a.v += k2 * a.dv;
          }
        }
      }
    }
    span((int)y, wk[0], wk[1]);
  }
}

}  // namespace

int Nydbitmap::drawflatpoly(const Pointw* p, int n, int colour) {
  walkpoly(p, n, height, false, [&](int y, const Walker& a, const Walker& b) {
    hline(this, ftoi(a.x), ftoi(b.x), y, colour);
  });
  return 0;
}

int Nydbitmap::polytexture(const Pointw* p, int n, Nydbitmap* t, bool wrap, bool keyed, int key) {
  if (!t || t->width <= 0 || t->height <= 0) return 0;
  const int64_t TW = t->width, TH = t->height;
  const int64_t W = width;
  walkpoly(p, n, height, true, [&](int y, const Walker& A, const Walker& B) {
    int64_t xl = ftoi(A.x), xr = ftoi(B.x);
    if (xr <= xl) return;
    float w = A.w, U = A.u * 65536.0f, V = A.v * 65536.0f;
    float dw = 0, dU = 0, dV = 0;
    float fn = (float)(xr - xl);
    dw = (B.w - A.w) / fn;
    dU = (B.u - A.u) * 65536.0f / fn;
    dV = (B.v - A.v) * 65536.0f / fn;
    if (xl < 0) {
      float fx = (float)xl;
      w -= fx * dw;
      U -= fx * dU;
      V -= fx * dV;
      xl = 0;
    }
    if (xr > W) xr = W;
    // 16.16 texel positions; 64 bits so that no stepping overflows.
    int64_t K = ftoi(U / w), L = ftoi(V / w);
    unsigned char* d = row(y) + 4 * xl;
    auto texel = [&](int64_t k, int64_t l) {
      int64_t c = k >> 16, r = l >> 16;
      // A texel read never leaves the texture: wrapped, or clamped where
      // the stepping overshoots by a fraction.
      if (wrap) {
        c %= TW;
        if (c < 0) c += TW;
        r %= TH;
        if (r < 0) r += TH;
      } else {
        c = c < 0 ? 0 : (c >= TW ? TW - 1 : c);
        r = r < 0 ? 0 : (r >= TH ? TH - 1 : r);
      }
      const unsigned char* s = t->row((int)r) + 4 * c;
      if (keyed && (int)(s[0] | (s[1] << 8) | (s[2] << 16)) == key) return;
      d[0] = s[0];
      d[1] = s[1];
      d[2] = s[2];
    };
    while (xr - xl > 15) {
      U += 16.0f * dU;
      V += 16.0f * dV;
      float m = 1.0f / (w + 16.0f * dw);
      int64_t K2 = ftoi(U * m), L2 = ftoi(V * m);
      int64_t sK = (K2 - K) >> 4, sL = (L2 - L) >> 4;
      for (int i = 0; i < 16; i++, d += 4) {
        texel(K, L);
        K += sK;
        L += sL;
        w += dw;
      }
      xl += 16;
    }
    int64_t rest = xr - xl;
    if (rest > 0) {
      float fr = (float)rest;
      U += fr * dU;
      V += fr * dV;
      float m = 1.0f / (w + fr * dw);
      int64_t K2 = ftoi(U * m), L2 = ftoi(V * m);
      int64_t sK = (K2 - K) / rest, sL = (L2 - L) / rest;
      for (int64_t i = 0; i < rest; i++, d += 4) {
        texel(K, L);
        K += sK;
        L += sL;
        w += dw;
      }
    }
  });
  return 0;
}

int Nydbitmap::drawpoly(const Pointw* p, int n, Nydbitmap* t) { return polytexture(p, n, t, false, false, 0); }
int Nydbitmap::drawpolybigger(const Pointw* p, int n, Nydbitmap* t) { return polytexture(p, n, t, true, false, 0); }
int Nydbitmap::drawpolycolorkey(const Pointw* p, int n, Nydbitmap* t, int key) {
  return polytexture(p, n, t, false, true, key);
}
int Nydbitmap::drawpolybiggercolorkey(const Pointw* p, int n, Nydbitmap* t, int key) {
  return polytexture(p, n, t, true, true, key);
}

namespace {

// Half-width of the ellipse at row i: rx sqrt(1 - t^2 / ry^2).
inline float ellipsehalf(float rx, float ry, int64_t i) {
  float t = ry - (float)i - 0.5f;
  float q = 1.0f - t * t / (ry * ry);
  if (!(q > 0.0f)) q = 0.0f;
  return rx * (float)sqrt((double)q);
}

inline int64_t adjust(int64_t a, int64_t b) { return a > b ? a - 1 : (a < b ? a + 1 : a); }

}  // namespace

int Nydbitmap::drawcircle(int x, int y, int w, int h, int colour) {
  if (w <= 0 || h <= 0) return 0;
  // One row high, the first row is also the last: every pixel of it lies
  // on the outline, which is then the filled row.
  if (h == 1) return drawcirclef(x, y, w, h, colour);
  float rx = ((float)w - 0.1f) / 2.0f, ry = ((float)h - 0.1f) / 2.0f;
  // Only the rows inside the bitmap: a row's start depends on the row above,
  // computed directly.
  int64_t i0 = y < 0 ? -(int64_t)y : 0, i1 = (int64_t)height - 1 - y;
  if (i1 > h - 1) i1 = h - 1;
  for (int64_t i = i0; i <= i1; i++) {
    float prev = i == 0 ? -1.0f : (i - 1 == h - 1 ? 0.0f : ellipsehalf(rx, ry, i - 1));
    float g = i == h - 1 ? 0.0f : ellipsehalf(rx, ry, i);
    int64_t a = x + ftoi((float)(rx + prev)), b = x + ftoi((float)(rx + g));
    hline(this, adjust(a, b), b, y + i, colour);
    a = x + ftoi((float)(rx - prev));
    b = x + ftoi((float)(rx - g));
    hline(this, adjust(a, b), b, y + i, colour);
  }
  return 0;
}

int Nydbitmap::drawcirclef(int x, int y, int w, int h, int colour) {
  if (w <= 0 || h <= 0) return 0;
  float rx = ((float)w - 0.1f) / 2.0f, ry = ((float)h - 0.1f) / 2.0f;
  int64_t i0 = y < 0 ? -(int64_t)y : 0, i1 = (int64_t)height - 1 - y;
  if (i1 > h - 1) i1 = h - 1;
  for (int64_t i = i0; i <= i1; i++) {
    float g = ellipsehalf(rx, ry, i);
    hline(this, x + ftoi((float)(rx - g)), x + ftoi((float)(rx + g)), y + i, colour);
  }
  return 0;
}
