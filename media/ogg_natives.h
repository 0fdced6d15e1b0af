// Ogg Vorbis stream natives.
#ifndef NYD_OGG_NATIVES_H
#define NYD_OGG_NATIVES_H

class Memory;

int nydoggInit(void* arg, Memory* m, void** obj);
void nydoggRelease(void* obj);

#endif
