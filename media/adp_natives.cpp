// ADPCM stream natives.
#include "adp_natives.h"

int nydadpInit(void*, Memory*, void**) { return 0; }
void nydadpRelease(void*) {}
