// SoundTouch stream natives.
#ifndef NYD_SNDT_NATIVES_H
#define NYD_SNDT_NATIVES_H

class Memory;

// Registers all 13 natives with the compiler; arg and obj are unused.
int nydsndtInit(void* arg, Memory* m, void** obj);
// Does nothing, because each stretcher is freed by its destroy or forget.
void nydsndtRelease(void* obj);

#endif
