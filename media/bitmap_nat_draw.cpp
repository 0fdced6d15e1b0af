// Bitmap natives: the drawing primitives and polygons. Every one leaves the
// bitmap as the result and draws nothing into a nil or destroyed bitmap.
#include <new>

#include "bitmap_natives_int.h"

int bitmapPlot(void* context) {
  BmpArgs a(context, 4);
  if (Nydbitmap* b = a.bitmap(0)) b->drawplot(a.num(1), a.num(2), a.num(3));
  return a.keepfirst();
}

int bitmapLine(void* context) {
  BmpArgs a(context, 6);
  if (Nydbitmap* b = a.bitmap(0)) b->drawline(a.num(1), a.num(2), a.num(3), a.num(4), a.num(5));
  return a.keepfirst();
}

int bitmapBox(void* context) {
  BmpArgs a(context, 6);
  if (Nydbitmap* b = a.bitmap(0)) b->drawbox(a.num(1), a.num(2), a.num(3), a.num(4), a.num(5));
  return a.keepfirst();
}

// Nil sizes fill up to the bitmap's own width and height.
int bitmapBoxF(void* context) {
  BmpArgs a(context, 6);
  if (Nydbitmap* b = a.bitmap(0))
    b->drawboxf(a.num(1), a.num(2), a.num(3, b->width), a.num(4, b->height), a.num(5));
  return a.keepfirst();
}

// (bitmap, x, y, w, h, colour1, colour2, mode), sizes as bitmapBoxF.
int bitmapBoxM(void* context) {
  BmpArgs a(context, 8);
  if (Nydbitmap* b = a.bitmap(0))
    b->drawboxtrame(a.num(1), a.num(2), a.num(3, b->width), a.num(4, b->height), a.num(5), a.num(6), a.num(7));
  return a.keepfirst();
}

int bitmapCircle(void* context) {
  BmpArgs a(context, 6);
  if (Nydbitmap* b = a.bitmap(0)) b->drawcircle(a.num(1), a.num(2), a.num(3), a.num(4), a.num(5));
  return a.keepfirst();
}

int bitmapCircleF(void* context) {
  BmpArgs a(context, 6);
  if (Nydbitmap* b = a.bitmap(0)) b->drawcirclef(a.num(1), a.num(2), a.num(3), a.num(4), a.num(5));
  return a.keepfirst();
}

namespace {

// The non-nil elements of a list of tuples, in order, as vertices; the
// tuples hold x, y and, when uv is set, u and v. Null when the array
// cannot be had.
Pointw* vertices(uint32_t list, int count, bool uv) {
  Pointw* p = new (std::nothrow) Pointw[count > 0 ? count : 1];
  if (!p) return nullptr;
  int i = 0;
  for (; list != NIL; list = TABGET(VALTOPNT(list), 1)) {
    uint32_t e = TABGET(VALTOPNT(list), 0);
    if (e == NIL) continue;
    uint32_t t = VALTOPNT(e);
    p[i].x = VALTOINT(TABGET(t, 0));
    p[i].y = VALTOINT(TABGET(t, 1));
    p[i].w = 1.0f;
    p[i].u = uv ? static_cast<float>(VALTOINT(TABGET(t, 2))) : 0.0f;
    p[i].v = uv ? static_cast<float>(VALTOINT(TABGET(t, 3))) : 0.0f;
    i++;
  }
  return p;
}

int countpresent(uint32_t list) {
  int n = 0;
  for (; list != NIL; list = TABGET(VALTOPNT(list), 1))
    if (TABGET(VALTOPNT(list), 0) != NIL) n++;
  return n;
}

}  // namespace

// (bitmap, points [x y], colour): at least 3 points that are not nil.
int bitmapFlatPoly(void* context) {
  BmpArgs a(context, 3);
  Nydbitmap* b = a.bitmap(0);
  int n = countpresent(a.word(1));
  if (b && n >= 3) {
    if (Pointw* p = vertices(a.word(1), n, false)) {
      b->drawflatpoly(p, n, a.num(2));
      delete[] p;
    }
  }
  return a.keepfirst();
}

// (bitmap, points [x y u v], texture, key): a vertex whose texel lies
// outside the texture selects the wrapping primitive, a key the keyed one.
int bitmapPoly(void* context) {
  BmpArgs a(context, 4);
  Nydbitmap* t = a.bitmap(2);
  // An empty texture has nothing to wrap around: the wrap would divide by 0.
  if (!t || t->width <= 0 || t->height <= 0) return a.keepfirst();
  int n = 0;
  bool outside = false;
  for (uint32_t l = a.word(1); l != NIL; l = TABGET(VALTOPNT(l), 1)) {
    uint32_t e = TABGET(VALTOPNT(l), 0);
    if (e == NIL) continue;
    n++;
    int u = VALTOINT(TABGET(VALTOPNT(e), 2)), v = VALTOINT(TABGET(VALTOPNT(e), 3));
    if (u < 0 || u >= t->width || v < 0 || v >= t->height) outside = true;
  }
  Nydbitmap* b = a.bitmap(0);
  if (b && n >= 3) {
    if (Pointw* p = vertices(a.word(1), n, true)) {
      if (a.nil(3)) {
        if (outside)
          b->drawpolybigger(p, n, t);
        else
          b->drawpoly(p, n, t);
      } else if (outside) {
        b->drawpolybiggercolorkey(p, n, t, a.num(3));
      } else {
        b->drawpolycolorkey(p, n, t, a.num(3));
      }
      delete[] p;
    }
  }
  return a.keepfirst();
}
