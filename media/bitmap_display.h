// The bitmap natives that reach a display. nydcon has none: its versions
// (media/nox) leave their argument or give nil; the X11 builds' (media/x11)
// copy to windows and use cut buffer 0.
#ifndef NYD_BITMAP_DISPLAY_H
#define NYD_BITMAP_DISPLAY_H

// Natives, with the Memory as context: (window, x, y, bitmap, sx, sy, w, h)
// -> window; (text) -> text; () -> text or nil.
int bitmapToWindow(void* context);
int clipboardCopyS(void* context);
int clipboardPasteS(void* context);

#endif
