// Mouse cursors made from bitmaps of the system cursor's size: an external
// block holding a one-word object, the cursor handle.
#ifndef NYD_WIN_CURSOR_H
#define NYD_WIN_CURSOR_H

class Memory;

// Natives with the Nydwindow as context: (bitmap, hot x, hot y) -> cursor;
// (window, cursor) -> window; (cursor) -> cursor; (flag) -> flag.
int cursorCreate(void* context);
int cursorSet(void* context);
int cursorDestroy(void* context);
int cursorShow(void* context);

void cursorForget(Memory* m, void* obj);

#endif
