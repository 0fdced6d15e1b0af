// Mouse cursors made from 32 x 32 bitmaps: an external block holding
// [X cursor id, Display], released by cursorForget.
#ifndef NYD_UNX_CURSOR_H
#define NYD_UNX_CURSOR_H

class Memory;

// Natives with the Nydwindow as context: (bitmap, hot x, hot y) -> cursor;
// (window, cursor) -> window; (cursor) -> cursor.
int cursorCreate(void* context);
int cursorSet(void* context);
int cursorDestroy(void* context);

void cursorForget(Memory* m, void* obj);

#endif
