// Sound output on the OSS device.
#include "unx_audio.h"

int nydsoundInit(void*, Memory*, void**) { return 0; }
void nydsoundRelease(void*) {}
