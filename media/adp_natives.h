// ADPCM stream natives.
#ifndef NYD_ADP_NATIVES_H
#define NYD_ADP_NATIVES_H

class Memory;

// Registers the eight ADPCM natives and answers the code addnative returns.
int nydadpInit(void* arg, Memory* m, void** obj);
void nydadpRelease(void* obj);

#endif
