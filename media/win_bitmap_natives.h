// The bitmap natives.
#ifndef NYD_WIN_BITMAP_NATIVES_H
#define NYD_WIN_BITMAP_NATIVES_H

class Memory;

// Registers the bitmap natives with m's compiler; returns addnative's result.
int nydbitmapInit(void* arg, Memory* m, void** obj);
void nydbitmapRelease(void* obj);

#endif
