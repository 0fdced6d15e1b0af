// Bitmap natives: lifetime, size, single pixels, erasing, colour spaces,
// tables of colour ints and channel buffers.
#include <new>

#include "bitmap_natives_int.h"

int pushbitmap(Memory* m, Nydbitmap* b) {
  int k = m->pushExternal(b, bmpForget);
  if (k) delete b;
  return k;
}

namespace {

Nydbitmap* tryalloc(Memory* m, int w, int h) {
  Nydbitmap* b = new (std::nothrow) Nydbitmap(m, w, h);
  if (b && b->failed()) {
    delete b;
    return nullptr;
  }
  return b;
}

}  // namespace

// When the pixels cannot be allocated, dropped bitmaps may still hold the
// memory: the collector releases them and the allocation is tried once more.
// The callers hold no unreachable block here.
Nydbitmap* newbitmap(Memory* m, int w, int h) {
  Nydbitmap* b = tryalloc(m, w, h);
  if (b || w < 0 || h < 0 || static_cast<int64_t>(w) * h > 0x7fffffff / 4) return b;
  m->reclaim();
  return tryalloc(m, w, h);
}

Nydbitmap* bitmapfrompixels(Memory* m, int w, int h, const char* pixels) {
  Nydbitmap* b = newbitmap(m, w, h);
  if (b) b->import32(reinterpret_cast<const unsigned char*>(pixels));
  return b;
}

// (w, h): a nil size counts as 0; a negative or refused size gives nil.
int bitmapCreate(void* context) {
  BmpArgs a(context, 2);
  int w = a.num(0), h = a.num(1);
  if (w < 0 || h < 0) return a.result(NIL);
  Nydbitmap* b = newbitmap(a.m, w, h);
  if (!b) return a.result(NIL);
  return a.pushed(pushbitmap(a.m, b));
}

// Empties the block: the collector then finds nothing to release.
int bitmapDestroy(void* context) {
  BmpArgs a(context, 1);
  Nydbitmap* b = a.bitmap(0);
  if (b) {
    uint32_t addr = VALTOPNT(a.word(0));
    EXTSETOBJ(addr, nullptr);
    EXTSETFORGETPNT(addr, nullptr);
    delete b;
  }
  return a.keepfirst();
}

int bitmapErase(void* context) {
  BmpArgs a(context, 2);
  if (Nydbitmap* b = a.bitmap(0)) b->erase(a.num(1));
  return a.keepfirst();
}

int bitmapEraseAlpha(void* context) {
  BmpArgs a(context, 2);
  if (Nydbitmap* b = a.bitmap(0)) b->erasealpha(a.num(1));
  return a.keepfirst();
}

int bitmapW(void* context) {
  BmpArgs a(context, 1);
  Nydbitmap* b = a.bitmap(0);
  return a.result(b ? INTTOVAL(b->width) : NIL);
}

int bitmapH(void* context) {
  BmpArgs a(context, 1);
  Nydbitmap* b = a.bitmap(0);
  return a.result(b ? INTTOVAL(b->height) : NIL);
}

// (bitmap, x, y): B + 256 G + 65536 R, or nil outside the bitmap.
int bitmapGet(void* context) {
  BmpArgs a(context, 3);
  Nydbitmap* b = a.bitmap(0);
  int x = a.num(1), y = a.num(2);
  if (!b || x < 0 || y < 0 || x >= b->width || y >= b->height) return a.result(NIL);
  const unsigned char* p = b->row(y) + 4 * x;
  return a.result(INTTOVAL(p[0] | (p[1] << 8) | (p[2] << 16)));
}

int bitmapRgb2Yuv(void* context) {
  BmpArgs a(context, 1);
  if (Nydbitmap* b = a.bitmap(0)) b->rgb2yuv();
  return a.keepfirst();
}

int bitmapYuv2Rgb(void* context) {
  BmpArgs a(context, 1);
  if (Nydbitmap* b = a.bitmap(0)) b->yuv2rgb();
  return a.keepfirst();
}

// (bitmap, table): only a table of exactly width x height colours changes
// the bitmap (the check is the engine's).
int bitmapFromTab(void* context) {
  BmpArgs a(context, 2);
  Nydbitmap* b = a.bitmap(0);
  if (b && !a.nil(1)) {
    uint32_t tab = VALTOPNT(a.word(1));
    b->importnyd32(TABSTART(tab), static_cast<int>(TABLEN(tab)));
  }
  return a.keepfirst();
}

int bitmapToTab(void* context) {
  BmpArgs a(context, 1);
  Nydbitmap* b = a.bitmap(0);
  if (!b) return a.result(NIL);
  // A bitmap's byte count fits an int, so its pixel count does too.
  int k = a.m->pushmalloc(b->width * b->height, TYPE_TAB);
  if (k) return k;
  // The new block is not yet seen by the collector: colour ints are no
  // references, so plain stores are right.
  b->exportnyd32(TABSTART(VALTOPNT(a.m->get(0))));
  return a.pushed(0);
}

namespace {

// (buffer, bitmap, channel), the buffer being exactly `wanted` bytes long.
using ChannelOp = void (*)(Nydbitmap* b, unsigned char* buf, int channel);

int channelnative(void* context, bool halves, ChannelOp op) {
  BmpArgs a(context, 3);
  Nydbitmap* b = a.bitmap(1);
  if (b && !a.nil(0)) {
    int64_t wanted = halves ? (int64_t)(b->width / 2) * (b->height / 2) : (int64_t)b->width * b->height;
    if (a.length(0) == wanted)
      op(b, reinterpret_cast<unsigned char*>(const_cast<char*>(a.bytes(0))), a.num(2));
  }
  return a.keepfirst();
}

}  // namespace

int bitmapExtract(void* context) {
  return channelnative(context, false, [](Nydbitmap* b, unsigned char* buf, int c) { b->extract(buf, c); });
}
int bitmapInsert(void* context) {
  return channelnative(context, false, [](Nydbitmap* b, unsigned char* buf, int c) { b->insert(buf, c); });
}
int bitmapExtract4(void* context) {
  return channelnative(context, true, [](Nydbitmap* b, unsigned char* buf, int c) { b->extract4(buf, c); });
}
int bitmapInsert4(void* context) {
  return channelnative(context, true, [](Nydbitmap* b, unsigned char* buf, int c) { b->insert4(buf, c); });
}
