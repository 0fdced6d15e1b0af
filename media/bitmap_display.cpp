// The argument reading that every build's bitmapToWindow shares.
#include "bitmap_display.h"

#include "memory.h"
#include "win_bitmap.h"

// All eight arguments are read before seven are dropped. The window sits deepest (index 7), so it
// stays on the stack as the result.
bool windowcopyargs(Memory* m, WindowCopy& c) {
  uint32_t bv = m->get(4), wv = m->get(1), hv = m->get(0);
  c.x = VALTOINT(m->get(6));
  c.y = VALTOINT(m->get(5));
  c.sx = VALTOINT(m->get(3));
  c.sy = VALTOINT(m->get(2));
  c.window = m->get(7);
  m->drop(7);
  c.bitmap = bv == NIL ? nullptr : static_cast<Nydbitmap*>(EXTOBJ(VALTOPNT(bv)));
  if (!c.bitmap) return false;
  // A nil width or height takes the bitmap's own size; for example, a nil w on a 320-wide bitmap
  // gives 320.
  c.w = wv == NIL ? c.bitmap->width : VALTOINT(wv);
  c.h = hv == NIL ? c.bitmap->height : VALTOINT(hv);
  return c.w >= 0 && c.h >= 0;
}
