// The bitmap natives that reach the X display: copies of bitmaps to
// windows through an image made once over the bitmap's own pixels, and
// text through cut buffer 0.
#include <cstdlib>
#include <cstring>

#include "bitmap_display.h"
#include "memory.h"
#include "stdlib_native.h"
#include "unx_window_x.h"
#include "win_bitmap.h"
#include "winutil.h"

namespace {

Nydwindow* nydwindowof(Memory* m) { return m && m->winutil ? m->winutil->getnydwindow() : nullptr; }

// The image owns the bitmap's pixels (malloc'd): XDestroyImage frees both.
void destroyximage(void* image) { XDestroyImage(static_cast<XImage*>(image)); }

// The open display, or null when there is none.
Nydwindow* display(Memory* m) {
  Nydwindow* w = nydwindowof(m);
  if (!w || w->startX(nullptr)) return nullptr;
  return w;
}

}  // namespace

int Nydbitmap::requireDib() {
  if (image) return 0;
  if (failed() || width < 1 || height < 1) return -1;
  Nydwindow* w = display(mem);
  if (!w) return -1;
  XImage* im = XCreateImage(w->display, static_cast<Visual*>(w->visual), static_cast<unsigned>(w->depth),
                            ZPixmap, 0, reinterpret_cast<char*>(bits), static_cast<unsigned>(width),
                            static_cast<unsigned>(height), 8, 0);
  if (!im) return -1;
  // The image reads the pixels in place: a row layout other than ours
  // would show garbage, so such an image is not used.
  if (im->bytes_per_line != pitch || im->bits_per_pixel != 32) {
    im->data = nullptr;
    XDestroyImage(im);
    return -1;
  }
  destroyimage = destroyximage;
  image = im;
  return 0;
}

void Nydbitmap::blit(uintptr_t window, int x, int y, int sx, int sy, int w, int h) {
  if (requireDib()) return;
  Nydwindow* nw = nydwindowof(mem);
  // Cut the source rectangle to the bitmap; 64 bits keep the sums exact.
  int64_t cw = w, ch = h;
  if ((int64_t)sx + cw > width) cw = (int64_t)width - (sx > 0 ? sx : 0);
  else if (sx < 0) cw += sx;
  if ((int64_t)sy + ch > height) ch = (int64_t)height - (sy > 0 ? sy : 0);
  else if (sy < 0) ch += sy;
  if (cw < 1 || ch < 1) return;
  int64_t dx = (int64_t)x - (sx < 0 ? sx : 0), dy = (int64_t)y - (sy < 0 ? sy : 0);
  if (dx > 0x7fff || dy > 0x7fff || dx < -0x8000 || dy < -0x8000) return;  // beyond any window
  XPutImage(nw->display, window, nw->gc, static_cast<XImage*>(image), sx > 0 ? sx : 0, sy > 0 ? sy : 0,
            static_cast<int>(dx), static_cast<int>(dy), static_cast<unsigned>(cw), static_cast<unsigned>(ch));
  XFlush(nw->display);
}

int bitmapToWindow(void* context) {
  WindowCopy c;
  if (!windowcopyargs(NATMEM(context), c)) return 0;
  unsigned long id = _windowGetHwnd(c.window);
  if (!id) return 0;
  c.bitmap->blit(id, c.x, c.y, c.sx, c.sy, c.w, c.h);
  return 0;
}

int clipboardCopyS(void* context) {
  Memory* m = NATMEM(context);
  uint32_t t = m->get(0);
  if (t == NIL) return 0;
  Nydwindow* w = display(m);
  if (!w) return 0;
  uint32_t s = VALTOPNT(t);
  XStoreBytes(w->display, STRSTART(s), static_cast<int>(STRLEN(s)));
  XFlush(w->display);
  return 0;
}

int clipboardPasteS(void* context) {
  Memory* m = NATMEM(context);
  Nydwindow* w = display(m);
  if (!w) return m->push(NIL);
  int n = 0;
  char* data = XFetchBytes(w->display, &n);
  int k;
  // The bytes are not zero-terminated: read at most n of them.
  if (data && n > 0) k = m->pushbinary(data, static_cast<int>(strnlen(data, static_cast<size_t>(n))));
  else k = m->push(NIL);
  if (data) XFree(data);
  return k;
}
