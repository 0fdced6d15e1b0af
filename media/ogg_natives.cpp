// Ogg Vorbis stream natives.
#include "ogg_natives.h"

int nydoggInit(void*, Memory*, void**) { return 0; }
void nydoggRelease(void*) {}
