// The OpenGL binding on GLX: a window's context made current, its buffers
// swapped; the context lives in the window library's side table, and a
// window without one (not WINDOW_GL, or killed) is left alone. libGL
// exports the multitexture entry points: they are linked directly.
#include "qgl.h"
#include "qgl_host.h"
#include "qgl_internal.h"
#include "unx_window_x.h"
#include "winutil.h"

QGLACTIVETEXTUREPROC qglActiveTextureARBProc = glActiveTextureARB;
QGLMULTITEXCOORD2FPROC qglMultiTexCoord2fARBProc = glMultiTexCoord2fARB;

// Contexts are made current only by the window library, which notes each
// change: asking GLX here would cost a system call per native.
void* qglcurrent() { return _windowCurrentGL(); }

bool qglcontextlive(Memory* m, void* ctx) {
  Nydwindow* w = m->winutil ? m->winutil->getnydwindow() : nullptr;
  return w && _windowOwnsGL(w, static_cast<GLXContext>(ctx));
}

void initGLprocs(Memory* m) { qgllogprocs(m); }

namespace {

// The window's context and X id, when it has a context and the display is
// open; else false.
bool glwindow(Memory* m, uint32_t win, GLXContext* ctx, Window* id) {
  Nydwindow* w = m->winutil ? m->winutil->getnydwindow() : nullptr;
  if (win == NIL || !w || !w->display) return false;
  _windowGetgl(w, win, ctx);
  *id = _windowGetHwnd(win);
  return *ctx && *id;
}

Display* displayof(Memory* m) { return m->winutil->getnydwindow()->display; }

}  // namespace

int qglMakeCurrent(void* c) {
  Memory* m = NATMEM(c);
  GLXContext ctx;
  Window id;
  if (glwindow(m, m->get(0), &ctx, &id)) _windowMakeCurrent(m->winutil->getnydwindow(), id, ctx);
  return 0;
}

int qglSwapBuffers(void* c) {
  Memory* m = NATMEM(c);
  GLXContext ctx;
  Window id;
  if (glwindow(m, m->get(0), &ctx, &id)) glXSwapBuffers(displayof(m), id);
  return 0;
}
