// X11 windows.
#include "unx_window.h"

int nydwindowInit(void*, Memory*, void**) { return 0; }
void nydwindowRelease(void*) {}
