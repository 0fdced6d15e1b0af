// The bitmap natives that reach a display. nydcon has none: its versions
// (media/nox) leave their argument or give nil; the X11 builds' (media/x11)
// copy to windows and use cut buffer 0.
#ifndef NYD_BITMAP_DISPLAY_H
#define NYD_BITMAP_DISPLAY_H

#include <cstdint>

class Memory;
class Nydbitmap;

// Natives, with the Memory as context: (window, x, y, bitmap, sx, sy, w, h)
// -> window; (text) -> text; () -> text or nil.
int bitmapToWindow(void* context);
int clipboardCopyS(void* context);
int clipboardPasteS(void* context);

// bitmapToWindow's arguments, read and popped so that the window stays as
// the result. False when nothing is to be copied: a nil bitmap, or a
// negative size (nil w and h take the bitmap's sizes).
struct WindowCopy {
  uint32_t window;
  Nydbitmap* bitmap;
  int x, y, sx, sy, w, h;
};
bool windowcopyargs(Memory* m, WindowCopy& c);

#endif
