// The bitmap natives.
#include "win_bitmap_natives.h"

int nydbitmapInit(void*, Memory*, void**) { return 0; }
void nydbitmapRelease(void*) {}
