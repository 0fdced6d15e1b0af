// X11 windows.
#ifndef NYD_UNX_WINDOW_H
#define NYD_UNX_WINDOW_H

class Memory;

int nydwindowInit(void* arg, Memory* m, void** obj);
void nydwindowRelease(void* obj);

#endif
