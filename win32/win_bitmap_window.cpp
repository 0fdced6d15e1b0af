// bitmapToWindow on Windows: the copy goes to the window's paint context
// while its paint callback runs, else straight to the window through GetDC.
#include <windows.h>

#include "bitmap_display.h"
#include "memory.h"
#include "stdlib_native.h"
#include "win_bitmap.h"
#include "win_window.h"

// (window, x, y, bitmap, sx, sy, w, h) -> window; nil w and h take the
// bitmap's sizes, negative ones copy nothing.
int bitmapToWindow(void* context) {
  Memory* m = NATMEM(context);
  uint32_t bv = m->get(4);
  int x = VALTOINT(m->get(6)), y = VALTOINT(m->get(5));
  int sx = VALTOINT(m->get(3)), sy = VALTOINT(m->get(2));
  uint32_t wv = m->get(1), hv = m->get(0);
  uint32_t win = m->get(7);
  m->drop(7);
  Nydbitmap* b = bv == NIL ? nullptr : static_cast<Nydbitmap*>(EXTOBJ(VALTOPNT(bv)));
  if (!b) return 0;
  int w = wv == NIL ? b->width : VALTOINT(wv);
  int h = hv == NIL ? b->height : VALTOINT(hv);
  if (w < 0 || h < 0) return 0;
  HWND hwnd = _windowGetHwnd(win);
  if (!hwnd) return 0;
  // The paint context is set only while the window's paint callback runs.
  if (HDC paint = _windowGetPaintDC(win)) {
    b->blit(reinterpret_cast<uintptr_t>(paint), x, y, sx, sy, w, h);
    return 0;
  }
  HDC dc = GetDC(hwnd);
  if (!dc) return 0;
  b->blit(reinterpret_cast<uintptr_t>(dc), x, y, sx, sy, w, h);
  ReleaseDC(hwnd, dc);
  return 0;
}
