// The OpenGL binding: the natives table `glname`, registered with the
// Memory as context (no library object).
#ifndef NYD_QGL_H
#define NYD_QGL_H

class Memory;

int nydglInit(void* arg, Memory* m, void** obj);
void nydglRelease(void* obj);

// Fills the multitexture entry points where the platform's OpenGL library
// does not export them (a context must be current), and logs their
// addresses. The X11 builds link them directly: nothing calls it there.
void initGLprocs(Memory* m);
// Logs the two addresses (every platform's initGLprocs ends with it).
void qgllogprocs(Memory* m);

#endif
