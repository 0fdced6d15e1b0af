// Mouse cursors from bitmaps: the AND and XOR masks of CreateCursor.
#include "win_cursor.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "memory.h"
#include "stdlib_native.h"
#include "terminal.h"
#include "win_bitmap.h"
#include "win_window.h"

namespace {

struct CursorObj {
  HCURSOR handle;
};

void* objectof(uint32_t v) { return v == NIL ? nullptr : EXTOBJ(VALTOPNT(v)); }

}  // namespace

void cursorForget(Memory* m, void* obj) {
  m->term->printf(4, "Forget cursor %d\n", static_cast<int>(reinterpret_cast<intptr_t>(obj)));
  if (!obj) return;
  DestroyCursor(static_cast<CursorObj*>(obj)->handle);
  free(obj);
}

int cursorCreate(void* context) {
  Nydwindow* w = static_cast<Nydwindow*>(context);
  Memory* m = w->m;
  int hy = VALTOINT(m->pull());
  int hx = VALTOINT(m->pull());
  uint32_t bv = m->get(0);
  if (bv == NIL) return 0;
  Nydbitmap* b = static_cast<Nydbitmap*>(objectof(bv));
  int cw = GetSystemMetrics(SM_CXCURSOR), ch = GetSystemMetrics(SM_CYCURSOR);
  if (!b || b->failed() || b->width != cw || b->height != ch) return natresult(m, 1, NIL);
  // Rows of (width + 7) / 8 bytes, most significant bit first. Inside the
  // shape (blue not 0) red gives white, else black; outside it the screen
  // shows through, inverted where red is set.
  int stride = (cw + 7) / 8;
  std::vector<unsigned char> andmask(static_cast<size_t>(stride) * ch, 0);
  std::vector<unsigned char> xormask(andmask.size(), 0);
  for (int y = 0; y < ch; y++) {
    const unsigned char* p = b->row(y);
    for (int x = 0; x < cw; x++, p += 4) {
      unsigned char bit = static_cast<unsigned char>(0x80 >> (x & 7));
      if (!p[0]) andmask[static_cast<size_t>(y) * stride + x / 8] |= bit;
      if (p[2]) xormask[static_cast<size_t>(y) * stride + x / 8] |= bit;
    }
  }
  HCURSOR h = CreateCursor(w->instance, hx, hy, cw, ch, andmask.data(), xormask.data());
  if (!h) return natresult(m, 1, NIL);
  CursorObj* c = static_cast<CursorObj*>(malloc(sizeof(CursorObj)));
  if (!c) {
    DestroyCursor(h);
    natresult(m, 1, NIL);
    return MTLERR_OM;
  }
  c->handle = h;
  m->drop(1);
  int k = m->pushExternal(c, cursorForget);
  if (k) {
    cursorForget(m, c);
    m->push(NIL);
  }
  return k;
}

int cursorSet(void* context) {
  Nydwindow* w = static_cast<Nydwindow*>(context);
  Memory* m = w->m;
  CursorObj* c = static_cast<CursorObj*>(objectof(m->pull()));
  uint32_t win = m->get(0);
  if (win == NIL) return 0;
  HWND hwnd = _windowGetHwnd(win);
  if (!hwnd) return 0;
  HCURSOR h = c ? c->handle : w->defaultcursor;
  // The class cursor is every "WindowClass" window's.
  if (reinterpret_cast<HCURSOR>(GetClassLongPtrA(hwnd, GCLP_HCURSOR)) != h) {
    SetClassLongPtrA(hwnd, GCLP_HCURSOR, reinterpret_cast<LONG_PTR>(h));
    if (GetCapture() == hwnd) SetCursor(h);
    // Moving the pointer where it is makes the system draw it anew.
    POINT p;
    if (GetCursorPos(&p)) SetCursorPos(p.x, p.y);
  }
  return 0;
}

int cursorDestroy(void* context) {
  Nydwindow* w = static_cast<Nydwindow*>(context);
  Memory* m = w->m;
  uint32_t v = m->get(0);
  CursorObj* c = static_cast<CursorObj*>(objectof(v));
  if (!c) return 0;
  EXTSETOBJ(VALTOPNT(v), nullptr);
  EXTSETFORGETPNT(VALTOPNT(v), nullptr);
  cursorForget(m, c);
  return 0;
}

int cursorShow(void* context) {
  Memory* m = static_cast<Nydwindow*>(context)->m;
  ShowCursor(VALTOINT(m->get(0)) != 0);
  return 0;
}
