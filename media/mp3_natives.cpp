// MP3 stream natives.
#include "mp3_natives.h"

int nydmp3Init(void*, Memory*, void**) { return 0; }
void nydmp3Release(void*) {}
