// X11 windows: the library object, the display connection, info blocks,
// the kill function and the GL contexts of windows.
#include "unx_window_x.h"

#include <X11/extensions/XShm.h>
#include <sys/time.h>

#include <cstdio>

#include "extroots.h"
#include "memory.h"
#include "terminal.h"
#include "unx_hook.h"
#include "util.h"
#include "winutil.h"

namespace {

// The connection's error handler has no context argument: the one machine
// of the process is kept here for its log.
Terminal* xerrorterm = nullptr;

// Xlib's default handler ends the process on any protocol error, and
// ordinary misuse (focus on an unmapped window, a query on a window that
// went with its parent) causes them. The failed request simply has no
// effect; the native gives its nil or unchanged result.
int xerrorhandler(Display* d, XErrorEvent* e) {
  if (xerrorterm) {
    char text[128];
    XGetErrorText(d, e->error_code, text, sizeof text);
    xerrorterm->printf(4, "X11 error: %s (request %d, resource 0x%lx)\n", text, e->request_code,
                       e->resourceid);
  }
  return 0;
}

uint32_t infoblock(uint32_t win) {
  if (win == NIL) return 0;
  uint32_t info = TABGET(VALTOPNT(win), WIN_INFO);
  return info == NIL ? 0 : VALTOPNT(info);
}

}  // namespace

int Nydwindow::gettime() {
  struct timeval tv;
  gettimeofday(&tv, nullptr);
  return static_cast<int>(static_cast<uint32_t>(tv.tv_sec) * 1000u +
                          static_cast<uint32_t>(tv.tv_usec / 1000));
}

int Nydwindow::start(Memory* mem) {
  m = mem;
  display = nullptr;
  screen = 0;
  visual = nullptr;
  depth = 0;
  gc = nullptr;
  unused = 0;
  clock = gettime;
  wheel = 0;
  wheelwin = 0;
  wheelx = wheely = 0;
  windowkind = m->util->extroots->getavailableid();
  lastpress = clock();
  return windowaddnatives(this);
}

int Nydwindow::startX(const char* name) {
  if (display) return 0;
  m->term->printf(1, "X11: connect now\n");
  xerrorterm = m->term;
  XSetErrorHandler(xerrorhandler);
  Display* d = XOpenDisplay(name);
  if (!d) {
    m->term->printf(1, "X11: cannot open display\n");
    return -1;
  }
  display = d;
  screen = DefaultScreen(d);
  visual = DefaultVisual(d, screen);
  depth = DefaultDepth(d, screen);
  gc = DefaultGC(d, screen);
  int major, minor;
  Bool pixmaps;
  // A message of the machine's, never mixed with the program's output.
  m->term->printf(1, "%s\n", XShmQueryVersion(d, &major, &minor, &pixmaps) ? "xshm available" : "xshm unavailable");
  if (m->winutil) {
    Unxhook* hook = m->winutil->getunxhook();
    hook->fd_create(ConnectionNumber(d), this, x11Event, UNX_READ);
    hook->pendingevents = x11Event;
    hook->pendinguser = this;
  }
  return 0;
}

void Nydwindow::leaveloop() {
  if (!display || !m->winutil) return;
  Unxhook* hook = m->winutil->getunxhook();
  hook->fd_delete(ConnectionNumber(display));
  if (hook->pendinguser == this) {
    hook->pendingevents = nullptr;
    hook->pendinguser = nullptr;
  }
}

// ---- info blocks ----

Display* _windowGetDisplay(Nydwindow* w, uint32_t win) { return infoblock(win) ? w->display : nullptr; }

unsigned long _windowGetHwnd(uint32_t win) {
  uint32_t info = infoblock(win);
  return info ? TABGET(info, WINFO_HWND) : 0;
}

GC _windowGetPaintDC(Nydwindow* w, uint32_t win) {
  uint32_t info = infoblock(win);
  return info && TABGET(info, WINFO_GC) ? w->gc : nullptr;
}

int _windowGetFlags(uint32_t win) {
  uint32_t info = infoblock(win);
  return info ? static_cast<int>(TABGET(info, WINFO_FLAGS)) : 0;
}

unsigned long _windowGetFather(uint32_t win) {
  uint32_t info = infoblock(win);
  return info ? TABGET(info, WINFO_FATHER) : 0;
}

void _windowSetgl(Nydwindow* w, uint32_t win, GLXContext ctx) {
  uint32_t info = infoblock(win);
  if (!info) return;
  uint32_t id = TABGET(info, WINFO_HWND);
  if (ctx) w->contexts[id] = ctx;
  else w->contexts.erase(id);
  TABSETRAW(info, WINFO_GL, ctx ? 1 : 0);
}

void _windowGetgl(Nydwindow* w, uint32_t win, GLXContext* out) {
  *out = nullptr;
  uint32_t info = infoblock(win);
  if (!info || !TABGET(info, WINFO_GL)) return;
  auto it = w->contexts.find(TABGET(info, WINFO_HWND));
  if (it != w->contexts.end()) *out = it->second;
}

int _windowCreateInfo(Nydwindow* w, uint32_t win, unsigned long hwnd, int flags, unsigned long father) {
  Memory* m = w->m;
  m->term->printf(4, "create window %d\n", static_cast<int>(win));
  uint32_t info = m->malloc(WINFO_WORDS, TYPE_BINARY);
  if (!info) return -1;
  // The window value was on the stack top before the allocation; it may
  // only be read again now, through the caller's stack slot.
  win = m->get(0);
  m->tabset(VALTOPNT(win), WIN_INFO, PNTTOVAL(info));
  TABSETRAW(info, WINFO_DISPLAY, 1);
  TABSETRAW(info, WINFO_HWND, static_cast<uint32_t>(hwnd));
  TABSETRAW(info, WINFO_GC, 1);
  TABSETRAW(info, WINFO_FLAGS, static_cast<uint32_t>(flags));
  TABSETRAW(info, WINFO_FATHER, static_cast<uint32_t>(father));
  TABSETRAW(info, WINFO_GL, 0);
  return 0;
}

// ---- GL ----

XVisualInfo* _windowInitGLVisual(Display* d) {
  static int testAttributes[] = {GLX_RGBA,     GLX_DOUBLEBUFFER, GLX_DEPTH_SIZE, 16, GLX_RED_SIZE, 1,
                                 GLX_GREEN_SIZE, 1,              GLX_BLUE_SIZE,  1,  0};
  return glXChooseVisual(d, DefaultScreen(d), testAttributes);
}

namespace {

// What GLX has current on the machine's one thread, as last set here.
GLXContext currentgl = nullptr;

}  // namespace

GLXContext _windowCurrentGL() { return currentgl; }

bool _windowOwnsGL(Nydwindow* w, GLXContext ctx) {
  for (auto& c : w->contexts)
    if (c.second == ctx) return true;
  return false;
}

bool _windowMakeCurrent(Nydwindow* w, unsigned long hwnd, GLXContext ctx) {
  if (glXMakeCurrent(w->display, hwnd, ctx)) {
    currentgl = ctx;
    return true;
  }
  // GLX keeps its previous context when it refuses: read it back, once.
  currentgl = glXGetCurrentContext();
  return false;
}

void _windowInitGL(Nydwindow* w, XVisualInfo* vi, unsigned long hwnd, uint32_t win) {
  GLXContext ctx = glXCreateContext(w->display, vi, nullptr, True);
  if (!ctx) return;
  _windowMakeCurrent(w, hwnd, ctx);
  _windowSetgl(w, win, ctx);
}

void _windowReleaseGL(Nydwindow* w, uint32_t win) {
  GLXContext ctx;
  _windowGetgl(w, win, &ctx);
  if (!ctx) return;
  // A context still current would outlive its window inside GLX.
  if (currentgl == ctx) _windowMakeCurrent(w, None, nullptr);
  glXDestroyContext(w->display, ctx);
  _windowSetgl(w, win, nullptr);
}

// ---- kill and position ----

int _windowKill(void* arg, uint32_t win, int keep) {
  Nydwindow* w = static_cast<Nydwindow*>(arg);
  Memory* m = w->m;
  m->term->printf(4, "destroy window %d %d\n", static_cast<int>(win), keep);
  unsigned long id = _windowGetHwnd(win);
  if (!id) return 0;
  _windowReleaseGL(w, win);
  if (!keep && w->display) {
    XDestroyWindow(w->display, id);
    XFlush(w->display);
  }
  return w->forget(win);
}

int Nydwindow::forget(uint32_t win) {
  unsigned long id = _windowGetHwnd(win);
  if (!id) return 0;
  _windowReleaseGL(this, win);
  m->tabset(VALTOPNT(win), WIN_INFO, NIL);
  return m->util->extroots->removeextroot(windowkind, static_cast<uint32_t>(id));
}

int windowXY(Display* d, unsigned long window, unsigned long root, int* x, int* y) {
  int sx = 0, sy = 0;
  for (int i = 0; i < 10; i++) {
    if (window == root) {
      *x = sx;
      *y = sy;
      return 0;
    }
    Window r, parent, *children = nullptr;
    int wx, wy;
    unsigned int ww, wh, bw, dp, n;
    if (!XGetGeometry(d, window, &r, &wx, &wy, &ww, &wh, &bw, &dp) ||
        !XQueryTree(d, window, &r, &parent, &children, &n)) {
      *x = -1;
      *y = -1;
      return -1;
    }
    if (children) XFree(children);
    sx += wx;
    sy += wy;
    window = parent;
  }
  *x = -1;
  *y = -1;
  return 1;
}

// ---- library ----

int nydwindowInit(void*, Memory* m, void** obj) {
  Nydwindow* w = new Nydwindow();
  int k = w->start(m);
  if (k) {
    delete w;
    return k;
  }
  *obj = w;
  return 0;
}

void nydwindowRelease(void* obj) {
  Nydwindow* w = static_cast<Nydwindow*>(obj);
  if (!w) return;
  if (xerrorterm == w->m->term) xerrorterm = nullptr;
  // Its windows are gone with the machine's stop; a context of theirs
  // still current would be drawn into by the next machine of the process.
  if (currentgl && _windowOwnsGL(w, currentgl)) _windowMakeCurrent(w, None, nullptr);
  // The connection stays open, but the loop must not call into a freed object.
  w->leaveloop();
  delete w;
}
