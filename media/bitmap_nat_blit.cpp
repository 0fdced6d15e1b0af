// Bitmap natives: blits between bitmaps, stretching and scaling. Every one
// leaves its destination as the result; the engine clips the rectangles.
#include "bitmap_natives_int.h"

namespace {

// The rectangle of a blit whose size defaults to the source's.
struct BlitArgs {
  Nydbitmap* dst;
  Nydbitmap* src;
  int x, y, sx, sy, w, h;
};

// dst, x, y, src, sx, sy come first; w and h sit at wi and wi + 1. False
// when the blit does nothing: a missing source or destination, or a
// negative size.
bool blitargs(const BmpArgs& a, int wi, BlitArgs& r) {
  r.src = a.bitmap(3);
  if (!r.src) return false;
  r.w = a.num(wi, r.src->width);
  r.h = a.num(wi + 1, r.src->height);
  if (r.w < 0 || r.h < 0) return false;
  r.dst = a.bitmap(0);
  if (!r.dst) return false;
  r.x = a.num(1);
  r.y = a.num(2);
  r.sx = a.num(4);
  r.sy = a.num(5);
  return true;
}

using BlitOp = void (Nydbitmap::*)(int x, int y, Nydbitmap* src, int sx, int sy, int w, int h);

// (dst, x, y, src, sx, sy, w, h).
int plainblit(void* context, BlitOp op) {
  BmpArgs a(context, 8);
  BlitArgs r;
  if (blitargs(a, 6, r)) (r.dst->*op)(r.x, r.y, r.src, r.sx, r.sy, r.w, r.h);
  return a.keepfirst();
}

}  // namespace

// (dst, x, y, src, sx, sy, w, h, key): keyed when the key is not nil.
int bitmapToBitmap(void* context) {
  BmpArgs a(context, 9);
  BlitArgs r;
  if (blitargs(a, 6, r)) {
    if (a.nil(8))
      r.dst->blit(r.x, r.y, r.src, r.sx, r.sy, r.w, r.h);
    else
      r.dst->blit(r.x, r.y, r.src, r.sx, r.sy, r.w, r.h, a.num(8));
  }
  return a.keepfirst();
}

int bitmapToBitmapEor(void* context) { return plainblit(context, &Nydbitmap::bliteor); }
int bitmapToBitmapAdd(void* context) { return plainblit(context, &Nydbitmap::blitadd); }
int bitmapToBitmapMul(void* context) { return plainblit(context, &Nydbitmap::blitmul); }
int bitmapAlphaToGray(void* context) { return plainblit(context, &Nydbitmap::blitalphatogray); }
int bitmapGrayToAlpha(void* context) { return plainblit(context, &Nydbitmap::blitgraytoalpha); }

// (dst, x, y, src, sx, sy, mask, mx, my, w, h): the source's own alpha
// without a mask.
int bitmapToBitmapAlpha(void* context) {
  BmpArgs a(context, 11);
  BlitArgs r;
  if (blitargs(a, 9, r)) {
    if (a.nil(6)) {
      r.dst->blitalpha(r.x, r.y, r.src, r.sx, r.sy, r.w, r.h);
    } else if (Nydbitmap* mask = a.bitmap(6)) {
      r.dst->blitalpha(r.x, r.y, r.src, r.sx, r.sy, mask, a.num(7), a.num(8), r.w, r.h);
    }
  }
  return a.keepfirst();
}

// (dst, x, y, src, sx, sy, w, h, alpha, key): alpha & 255, nil being 0.
int bitmapToBitmapAlphaConst(void* context) {
  BmpArgs a(context, 10);
  BlitArgs r;
  if (blitargs(a, 6, r)) {
    int alpha = a.num(8) & 255;
    if (a.nil(9))
      r.dst->blitalphaconst(r.x, r.y, r.src, r.sx, r.sy, r.w, r.h, alpha);
    else
      r.dst->blitalphaconst(r.x, r.y, r.src, r.sx, r.sy, r.w, r.h, alpha, a.num(9));
  }
  return a.keepfirst();
}

// (dst, x, y, w, h, src, sx, sy, sw, sh, key): no size defaults, nil
// counts as 0 and the engine then refuses the rectangle.
int bitmapStretch(void* context) {
  BmpArgs a(context, 11);
  Nydbitmap* dst = a.bitmap(0);
  Nydbitmap* src = a.bitmap(5);
  if (dst && src) {
    if (a.nil(10))
      dst->stretch(a.num(1), a.num(2), a.num(3), a.num(4), src, a.num(6), a.num(7), a.num(8), a.num(9));
    else
      dst->stretch(a.num(1), a.num(2), a.num(3), a.num(4), src, a.num(6), a.num(7), a.num(8), a.num(9),
                   a.num(10));
  }
  return a.keepfirst();
}

// (dst, src): the whole source resampled onto the whole destination.
int bitmapScale(void* context) {
  BmpArgs a(context, 2);
  Nydbitmap* dst = a.bitmap(0);
  Nydbitmap* src = a.bitmap(1);
  if (dst && src) dst->scale(src);
  return a.keepfirst();
}
