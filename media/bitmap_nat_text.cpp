// Bitmap natives: fonts, their measures and text drawn into bitmaps. A nil
// font stands for the system font; a destroyed one counts as missing.
#include <new>

#include "bitmap_natives_int.h"

namespace {

// The font of argument i: the system font for nil, null when destroyed.
Nydfont* fontarg(const BmpArgs& a, int i) { return a.nil(i) ? systemFont : a.font(i); }

int fontmeasure(void* context, int (Nydfont::*measure)() const) {
  BmpArgs a(context, 1);
  Nydfont* f = fontarg(a, 0);
  return a.result(f ? INTTOVAL((f->*measure)()) : NIL);
}

// (font, text): nil for a nil text, 0 for an empty one.
int stringmeasure(void* context, int (Nydfont::*measure)(const char*, int) const) {
  BmpArgs a(context, 2);
  if (a.nil(1)) return a.result(NIL);
  if (a.length(1) == 0) return a.result(INTTOVAL(0));
  Nydfont* f = fontarg(a, 0);
  return a.result(f ? INTTOVAL((f->*measure)(a.bytes(1), a.length(1))) : NIL);
}

// Pushes a new Font block holding f, which it owns from then on (deleted
// when the push fails), with the bytes the font holds declared.
int pushfont(Memory* m, Nydfont* f) {
  m->external(fontheld(f));
  int k = m->pushExternal(f, fontForget);
  if (k) {
    m->external(-fontheld(f));
    delete f;
  }
  return k;
}

}  // namespace

// (bitmap, x, y, align, text, font, colour, background): a nil or negative
// background leaves the pixels between the glyphs' ink untouched.
int bitmapText(void* context) {
  BmpArgs a(context, 8);
  Nydbitmap* b = a.bitmap(0);
  Nydfont* f = fontarg(a, 5);
  if (b && f && !a.nil(4))
    b->drawtext(a.num(1), a.num(2), a.num(3), a.bytes(4), a.length(4), a.num(6), a.num(7, -1), f);
  return a.keepfirst();
}

int fontW(void* context) { return fontmeasure(context, &Nydfont::width); }
int fontH(void* context) { return fontmeasure(context, &Nydfont::height); }
int fontStringW(void* context) { return stringmeasure(context, &Nydfont::stringW); }
int fontStringH(void* context) { return stringmeasure(context, &Nydfont::stringH); }

// (face, size, flags): a font of the operating system, or nil (always on
// the builds without such fonts).
int fontCreate(void* context) {
  BmpArgs a(context, 3);
  if (a.nil(0) || natzerobyte(a.m, "fontCreate", a.word(0))) return a.result(NIL);
  Nydfont* f = new (std::nothrow) Nydfont();
  if (!f) return a.result(NIL);
  if (f->loadsys(a.bytes(0), a.num(1), a.num(2))) {
    delete f;
    return a.result(NIL);
  }
  return a.pushed(pushfont(a.m, f));
}

// ("FNT0" data): a font, or nil for data that do not load.
int fontFromData(void* context) {
  BmpArgs a(context, 1);
  if (a.nil(0)) return a.result(NIL);
  Nydfont* f = new (std::nothrow) Nydfont();
  if (!f) return a.result(NIL);
  if (f->load(reinterpret_cast<const unsigned char*>(a.bytes(0)), a.length(0))) {
    delete f;
    return a.result(NIL);
  }
  return a.pushed(pushfont(a.m, f));
}

// Empties the block, then releases the font with its trace.
int fontDestroy(void* context) {
  BmpArgs a(context, 1);
  if (Nydfont* f = a.font(0)) {
    uint32_t addr = VALTOPNT(a.word(0));
    EXTSETOBJ(addr, nullptr);
    EXTSETFORGETPNT(addr, nullptr);
    fontForget(a.m, f);
  }
  return a.keepfirst();
}
