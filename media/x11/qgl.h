// The OpenGL binding.
#ifndef NYD_QGL_H
#define NYD_QGL_H

class Memory;

int nydglInit(void* arg, Memory* m, void** obj);
void nydglRelease(void* obj);

#endif
