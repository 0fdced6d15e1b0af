// SoundTouch stream natives.
#include "sndt_natives.h"

int nydsndtInit(void*, Memory*, void**) { return 0; }
void nydsndtRelease(void*) {}
