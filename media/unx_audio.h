// Sound output on the OSS device.
#ifndef NYD_UNX_AUDIO_H
#define NYD_UNX_AUDIO_H

class Memory;

int nydsoundInit(void* arg, Memory* m, void** obj);
void nydsoundRelease(void* obj);

#endif
