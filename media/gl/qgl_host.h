// What the OpenGL binding asks of its platform (media/x11/qgl_glx.cpp on
// the X11 builds, win32/win_qgl.cpp on nydwin): the current context, whether
// a window still holds a context, and the entry points that not every
// platform's OpenGL library exports.
#ifndef NYD_QGL_HOST_H
#define NYD_QGL_HOST_H

#include <GL/gl.h>

class Memory;

#ifndef APIENTRY
#define APIENTRY
#endif

typedef void(APIENTRY* QGLACTIVETEXTUREPROC)(GLenum texture);
typedef void(APIENTRY* QGLMULTITEXCOORD2FPROC)(GLenum texture, GLfloat s, GLfloat t);

// The multitexture entry points: set from the start where the library
// exports them, else by initGLprocs once a context is current; null until
// then (the natives then call nothing).
extern QGLACTIVETEXTUREPROC qglActiveTextureARBProc;
extern QGLMULTITEXCOORD2FPROC qglMultiTexCoord2fARBProc;

// The calling thread's current context, null when there is none. Every
// native asks: it must cost no system call.
void* qglcurrent();
// Whether ctx is the context of a live window.
bool qglcontextlive(Memory* m, void* ctx);

#endif
