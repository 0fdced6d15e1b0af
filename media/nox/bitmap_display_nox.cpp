// The display natives of the build without a display: nothing is shown and
// the clipboard stays empty.
#include "bitmap_display.h"

#include "memory.h"
#include "stdlib_native.h"

// (window, x, y, bitmap, sx, sy, w, h): the window stays as the result.
int bitmapToWindow(void* context) {
  NATMEM(context)->drop(7);
  return 0;
}

// (text): the text stays as the result; nothing is stored.
int clipboardCopyS(void*) { return 0; }

// (): nothing to paste.
int clipboardPasteS(void* context) { return NATMEM(context)->push(NIL); }
