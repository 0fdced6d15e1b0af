// The OpenGL binding: the natives table `glname`, registered with the
// Memory as context (no library object).
#ifndef NYD_QGL_H
#define NYD_QGL_H

class Memory;

int nydglInit(void* arg, Memory* m, void** obj);
void nydglRelease(void* obj);

// Logs the addresses of the multitexture entry points (linked directly
// here; nothing needs to call it).
void initGLprocs(Memory* m);

#endif
