// Mouse cursors made from bitmaps.
#include "unx_cursor.h"

#include <cstdlib>
#include <cstring>

#include "memory.h"
#include "stdlib_native.h"
#include "terminal.h"
#include "unx_window_x.h"
#include "win_bitmap.h"

namespace {

// A malloc'd block behind a cursor value. The display is kept in it so that cursorForget can free
// the X cursor without the Nydwindow.
struct CursorObj {
  Cursor id;
  Display* display;
};

// Only 32 x 32 bitmaps are taken. A 32-pixel row is 4 bytes of bits, hence the 128-byte source and
// mask arrays.
constexpr int CURSOR_SIDE = 32;

Nydbitmap* bitmapof(uint32_t v) {
  if (v == NIL) return nullptr;
  return static_cast<Nydbitmap*>(EXTOBJ(VALTOPNT(v)));
}

CursorObj* cursorof(uint32_t v) {
  if (v == NIL) return nullptr;
  return static_cast<CursorObj*>(EXTOBJ(VALTOPNT(v)));
}

}  // namespace

// The forget function given to pushExternal, also called directly by cursorDestroy and on failure.
// A null obj is only logged.
void cursorForget(Memory* m, void* obj) {
  m->term->printf(4, "Forget cursor %d\n", static_cast<int>(reinterpret_cast<intptr_t>(obj)));
  if (!obj) return;
  CursorObj* c = static_cast<CursorObj*>(obj);
  XFreeCursor(c->display, c->id);
  free(c);
}

// Arguments are (bitmap, hot x, hot y): hot y is pulled first, then hot x, leaving the bitmap on
// top to be replaced by the result. A nil bitmap stays as a nil result.
int cursorCreate(void* context) {
  Nydwindow* w = static_cast<Nydwindow*>(context);
  Memory* m = w->m;
  int hy = VALTOINT(m->pull());
  int hx = VALTOINT(m->pull());
  uint32_t bv = m->get(0);
  if (bv == NIL) return 0;
  Nydbitmap* b = bitmapof(bv);
  if (!b || b->failed() || b->width != CURSOR_SIDE || b->height != CURSOR_SIDE) return natresult(m, 1, NIL);
  // X bitmap order: pixel x of row y is bit x & 7 of byte y * 4 + x / 8.
  unsigned char source[CURSOR_SIDE * 4], mask[CURSOR_SIDE * 4];
  memset(source, 0, sizeof source);
  memset(mask, 0, sizeof mask);
  for (int y = 0; y < CURSOR_SIDE; y++) {
    const unsigned char* p = b->row(y);
    // Each pixel is 4 bytes. A nonzero p[0] puts the pixel in the mask and a nonzero p[2] in the
    // source. For example, x 10 of row 3 is bit 1 << 2 of byte 3 * 4 + 1 = 13.
    for (int x = 0; x < CURSOR_SIDE; x++, p += 4) {
      unsigned char bit = static_cast<unsigned char>(1 << (x & 7));
      if (p[0]) mask[y * 4 + x / 8] |= bit;
      if (p[2]) source[y * 4 + x / 8] |= bit;
    }
  }
  // Without a display there is no cursor: nil, and the program goes on.
  if (w->startX(nullptr)) return natresult(m, 1, NIL);
  Display* d = w->display;
  Window root = RootWindow(d, w->screen);
  Pixmap sp = XCreateBitmapFromData(d, root, reinterpret_cast<char*>(source), CURSOR_SIDE, CURSOR_SIDE);
  Pixmap mp = XCreateBitmapFromData(d, root, reinterpret_cast<char*>(mask), CURSOR_SIDE, CURSOR_SIDE);
  Colormap cmap = DefaultColormap(d, w->screen);
  XColor fg, bg;
  // Source bits show white and the remaining mask bits black. XQueryColor fills in the RGB values
  // that XCreatePixmapCursor reads.
  fg.pixel = WhitePixel(d, w->screen);
  bg.pixel = BlackPixel(d, w->screen);
  XQueryColor(d, cmap, &fg);
  XQueryColor(d, cmap, &bg);
  Cursor id = XCreatePixmapCursor(d, sp, mp, &fg, &bg, static_cast<unsigned>(hx), static_cast<unsigned>(hy));
  XFreePixmap(d, sp);
  XFreePixmap(d, mp);
  CursorObj* c = static_cast<CursorObj*>(malloc(sizeof(CursorObj)));
  // Out of memory: the new cursor is freed and nil replaces the bitmap.
  if (!c) {
    XFreeCursor(d, id);
    natresult(m, 1, NIL);
    return MTLERR_OM;
  }
  c->id = id;
  c->display = d;
  // The bitmap is dropped only now, so it stayed on the stack while its rows were read.
  m->drop(1);
  int k = m->pushExternal(c, cursorForget);
  if (k) {
    cursorForget(m, c);
    m->push(NIL);
  }
  return k;
}

// Arguments are (window, cursor): the cursor is pulled and the window stays as the result. A nil
// cursor undefines the window's cursor, and a killed window or a missing display does nothing.
int cursorSet(void* context) {
  Nydwindow* w = static_cast<Nydwindow*>(context);
  Memory* m = w->m;
  CursorObj* c = cursorof(m->pull());
  Window id = w->display ? _windowGetHwnd(m->get(0)) : 0;
  if (!id) return 0;
  if (c) XDefineCursor(w->display, id, c->id);
  else XUndefineCursor(w->display, id);
  XFlush(w->display);
  return 0;
}

// Clears the external's object and forget function before freeing. A second destroy then finds
// null, and collecting the value later frees nothing again.
int cursorDestroy(void* context) {
  Nydwindow* w = static_cast<Nydwindow*>(context);
  Memory* m = w->m;
  uint32_t v = m->get(0);
  CursorObj* c = cursorof(v);
  if (!c) return 0;
  EXTSETOBJ(VALTOPNT(v), nullptr);
  EXTSETFORGETPNT(VALTOPNT(v), nullptr);
  cursorForget(m, c);
  return 0;
}
