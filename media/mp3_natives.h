// MP3 stream natives.
#ifndef NYD_MP3_NATIVES_H
#define NYD_MP3_NATIVES_H

class Memory;

// Registers the ten MP3 natives with m's compiler; answers addnative's result.
int nydmp3Init(void* arg, Memory* m, void** obj);
void nydmp3Release(void* obj);

#endif
