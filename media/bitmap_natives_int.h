// Shared by the bitmap natives' files: argument access in call order, the
// Bitmap and Font blocks, and the natives themselves (each takes the Memory
// as its context).
//
// A Bitmap or Font block whose object pointer is null has been destroyed
// ("freed"); the natives treat it like nil.
#ifndef NYD_BITMAP_NATIVES_INT_H
#define NYD_BITMAP_NATIVES_INT_H

#include <cstdint>

#include "memory.h"
#include "stdlib_native.h"
#include "win_bitmap.h"
#include "win_font.h"

void bmpForget(Memory* m, void* obj);
// Releases a font made by fontFromData, with the bytes it declared.
void fontForget(Memory* m, void* obj);

// The native bytes a loaded font holds: glyph offsets and coverage strip.
inline int64_t fontheld(const Nydfont* f) {
  int64_t n = static_cast<int64_t>(sizeof(Nydfont));
  if (f->strip) n += 4 * (static_cast<int64_t>(f->n) + 1) + static_cast<int64_t>(f->w) * f->h;
  return n;
}

// The arguments of a native with n of them, first argument at index 0.
class BmpArgs {
 public:
  Memory* m;
  int n;
  BmpArgs(void* context, int count) : m(NATMEM(context)), n(count) {}

  uint32_t word(int i) const { return m->get(n - 1 - i); }
  bool nil(int i) const { return word(i) == NIL; }
  // Nil counts as 0.
  int num(int i) const { return VALTOINT(word(i)); }
  // Nil gives the default.
  int num(int i, int dflt) const { return nil(i) ? dflt : VALTOINT(word(i)); }
  // Null for nil or a destroyed block.
  void* object(int i) const { return nil(i) ? nullptr : EXTOBJ(VALTOPNT(word(i))); }
  Nydbitmap* bitmap(int i) const { return static_cast<Nydbitmap*>(object(i)); }
  Nydfont* font(int i) const { return static_cast<Nydfont*>(object(i)); }
  // A string or byte buffer: its bytes and length (no trailing zero).
  const char* bytes(int i) const { return STRSTART(VALTOPNT(word(i))); }
  int length(int i) const { return static_cast<int>(STRLEN(VALTOPNT(word(i)))); }

  // The first argument stays as the result.
  int keepfirst() {
    m->drop(n - 1);
    return 0;
  }
  int result(uint32_t w) { return natresult(m, n, w); }
  // The block just pushed (or the push's error) replaces the arguments.
  int pushed(int k) {
    if (k) return k;
    return result(m->pull());
  }
};

// Pushes a new Bitmap block holding b, which it owns from then on (deleted
// when the push fails): 0 or the push's error.
int pushbitmap(Memory* m, Nydbitmap* b);
// A new bitmap of w x h pixels, uncleared; null when the size is refused or
// the pixels cannot be allocated even after a collection (so the caller may
// hold no block that the collector cannot reach).
Nydbitmap* newbitmap(Memory* m, int w, int h);
// A new bitmap of w x h pixels copied from a B, G, R, A buffer; null as for
// newbitmap.
Nydbitmap* bitmapfrompixels(Memory* m, int w, int h, const char* pixels);

// Lifetime, pixels, tables and channel buffers.
int bitmapCreate(void* context);
int bitmapDestroy(void* context);
int bitmapErase(void* context);
int bitmapEraseAlpha(void* context);
int bitmapW(void* context);
int bitmapH(void* context);
int bitmapGet(void* context);
int bitmapFromTab(void* context);
int bitmapToTab(void* context);
int bitmapRgb2Yuv(void* context);
int bitmapYuv2Rgb(void* context);
int bitmapExtract(void* context);
int bitmapInsert(void* context);
int bitmapExtract4(void* context);
int bitmapInsert4(void* context);

// Blits.
int bitmapToBitmap(void* context);
int bitmapStretch(void* context);
int bitmapToBitmapEor(void* context);
int bitmapToBitmapAdd(void* context);
int bitmapToBitmapMul(void* context);
int bitmapToBitmapAlpha(void* context);
int bitmapToBitmapAlphaConst(void* context);
int bitmapAlphaToGray(void* context);
int bitmapGrayToAlpha(void* context);
int bitmapScale(void* context);

// Drawing.
int bitmapPlot(void* context);
int bitmapLine(void* context);
int bitmapBox(void* context);
int bitmapBoxF(void* context);
int bitmapBoxM(void* context);
int bitmapCircle(void* context);
int bitmapCircleF(void* context);
int bitmapFlatPoly(void* context);
int bitmapPoly(void* context);

// Text and fonts.
int bitmapText(void* context);
int fontW(void* context);
int fontH(void* context);
int fontCreate(void* context);
int fontDestroy(void* context);
int fontStringW(void* context);
int fontStringH(void* context);
int fontFromData(void* context);

// Image files.
int bitmapFromFile(void* context);
int bitmapFromData(void* context);
int bitmapFromGif(void* context);
int bitmapToGif(void* context);
int bitmapToJpg(void* context);
int bitmapToPng(void* context);

#endif
