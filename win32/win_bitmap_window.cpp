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
  WindowCopy c;
  if (!windowcopyargs(NATMEM(context), c)) return 0;
  HWND hwnd = _windowGetHwnd(c.window);
  if (!hwnd) return 0;
  // The paint context is set only while the window's paint callback runs.
  if (HDC paint = _windowGetPaintDC(c.window)) {
    c.bitmap->blit(reinterpret_cast<uintptr_t>(paint), c.x, c.y, c.sx, c.sy, c.w, c.h);
    return 0;
  }
  HDC dc = GetDC(hwnd);
  if (!dc) return 0;
  c.bitmap->blit(reinterpret_cast<uintptr_t>(dc), c.x, c.y, c.sx, c.sy, c.w, c.h);
  ReleaseDC(hwnd, dc);
  return 0;
}
