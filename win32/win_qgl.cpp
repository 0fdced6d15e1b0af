// The OpenGL binding on WGL: a window's device context and WGL context from
// its info block, made current or swapped. OPENGL32 exports only OpenGL
// 1.1: the multitexture entry points come from wglGetProcAddress once a
// context is current, and stay null (their natives do nothing) before.
#include "qgl.h"
#include "qgl_host.h"
#include "qgl_internal.h"
#include "win_window.h"
#include "winutil.h"

QGLACTIVETEXTUREPROC qglActiveTextureARBProc = nullptr;
QGLMULTITEXCOORD2FPROC qglMultiTexCoord2fARBProc = nullptr;

void* qglcurrent() { return wglGetCurrentContext(); }

bool qglcontextlive(Memory* m, void* ctx) {
  Nydwindow* w = m->winutil ? m->winutil->getnydwindow() : nullptr;
  return w && w->contexts.count(static_cast<HGLRC>(ctx));
}

void initGLprocs(Memory* m) {
  qglActiveTextureARBProc = reinterpret_cast<QGLACTIVETEXTUREPROC>(
      reinterpret_cast<void*>(wglGetProcAddress("glActiveTextureARB")));
  qglMultiTexCoord2fARBProc = reinterpret_cast<QGLMULTITEXCOORD2FPROC>(
      reinterpret_cast<void*>(wglGetProcAddress("glMultiTexCoord2fARB")));
  qgllogprocs(m);
}

int qglMakeCurrent(void* c) {
  Memory* m = NATMEM(c);
  HDC dc;
  HGLRC rc;
  _windowGetgl(m->get(0), &dc, &rc);
  if (dc) wglMakeCurrent(dc, rc);
  return 0;
}

int qglSwapBuffers(void* c) {
  Memory* m = NATMEM(c);
  HDC dc;
  HGLRC rc;
  _windowGetgl(m->get(0), &dc, &rc);
  if (dc) SwapBuffers(dc);
  return 0;
}
