// The natives of the window library: creation, queries, placement, focus,
// titles, callbacks, pointer and keyboard state. Integer arguments given as
// nil count as 0; a nil window, or one already killed, makes a native do
// nothing (queries then give nil).
#include <X11/Xatom.h>

#include <cstdio>
#include <string>

#include "compiler.h"
#include "extroots.h"
#include "memory.h"
#include "stdlib_native.h"
#include "terminal.h"
#include "unx_cursor.h"
#include "unx_window_x.h"
#include "util.h"

namespace {

Nydwindow* NYDW(void* context) { return static_cast<Nydwindow*>(context); }

int I(Memory* m, int i) { return VALTOINT(m->get(i)); }

std::string textarg(uint32_t w, const char* dflt) {
  if (w == NIL) return dflt;
  return std::string(STRSTART(VALTOPNT(w)), STRLEN(VALTOPNT(w)));
}

// The window's X id when the window is live and the display open, else 0.
Window liveid(Nydwindow* w, uint32_t win) { return w->display ? _windowGetHwnd(win) : 0; }

// The normal hints are written as the property itself: XSetWMNormalHints
// writes a field only when its flag is set, and a resizable window must
// still carry its requested placement, size, minimum and maximum.
void setnormalhints(Display* d, Window id, int x, int y, int width, int height, int flags) {
  long fixed = (flags & 7) == 0 || (flags & 7) == 2 ? PSize | PMinSize | PMaxSize : 0;
  // The 18 words of WM_SIZE_HINTS: flags, x, y, width, height, minimum,
  // maximum, increments, aspects, base size, gravity.
  long h[18] = {PPosition | PWinGravity | fixed, x, y, width, height, width, height, width, height};
  h[17] = StaticGravity;
  XChangeProperty(d, id, XA_WM_NORMAL_HINTS, XA_WM_SIZE_HINTS, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(h), 18);
}

void settitle(Display* d, Window id, const std::string& title) {
  XSetStandardProperties(d, id, title.c_str(), title.c_str(), None, nullptr, 0, nullptr);
}

enum { KIND_TOP, KIND_POPUP, KIND_CHILD };

// The three creating natives. The arguments stay on the stack until the new
// value replaces them.
int create(Nydwindow* w, int kind) {
  Memory* m = w->m;
  int nargs = kind == KIND_TOP ? 6 : kind == KIND_POPUP ? 7 : 6;
  int base = kind == KIND_CHILD ? 4 : 5;  // stack index of x
  int x = I(m, base), y = I(m, base - 1), width = I(m, base - 2), height = I(m, base - 3);
  int flags = I(m, base - 4);
  std::string title = kind == KIND_CHILD ? "" : textarg(m->get(0), "Nydel");
  int depth = m->getstackused() - nargs;
  // A size the server would refuse or wrap makes nothing: no connection
  // opened, no window, no value.
  if (!windowsizeok(width, height)) return natresult(m, nargs, NIL);
  Window parentid = 0;
  if (kind != KIND_TOP) {
    parentid = _windowGetHwnd(m->get(nargs - 1));
    if (!parentid) return natresult(m, nargs, NIL);
  }
  // Without a display there is no window: nil, and the program goes on.
  if (kind != KIND_CHILD && w->startX(nullptr)) return natresult(m, nargs, NIL);
  Display* d = w->display;
  if (!d) return natresult(m, nargs, NIL);
  XWindowAttributes pa;
  if (parentid && !XGetWindowAttributes(d, parentid, &pa)) return natresult(m, nargs, NIL);

  XVisualInfo* vi = (flags & WINDOW_GL_FLAG) ? _windowInitGLVisual(d) : nullptr;
  m->term->printf(4, "visual=%d\n", vi ? static_cast<int>(vi->visualid) : 0);
  int scr = vi ? vi->screen : w->screen;
  Window root = RootWindow(d, scr);
  if (kind == KIND_POPUP) {
    int fx, fy;
    windowXY(d, parentid, RootWindow(d, w->screen), &fx, &fy);
    x += fx;
    y += fy;
  }
  Window xparent = kind == KIND_CHILD ? parentid : root;
  unsigned border = kind == KIND_CHILD && !(flags & CHILD_BORDER_FLAG) ? 0 : 1;
  unsigned uw = static_cast<unsigned>(width), uh = static_cast<unsigned>(height);
  Window id;
  if (vi) {
    XSetWindowAttributes a;
    a.border_pixel = 0;
    a.event_mask = StructureNotifyMask;
    a.colormap = XCreateColormap(d, RootWindow(d, vi->screen), vi->visual, AllocNone);
    id = XCreateWindow(d, xparent, x, y, uw, uh, border, vi->depth, InputOutput, vi->visual,
                       CWBorderPixel | CWEventMask | CWColormap, &a);
  } else if (kind == KIND_TOP) {
    id = XCreateSimpleWindow(d, root, x, y, uw, uh, 1, WhitePixel(d, scr), BlackPixel(d, scr));
  } else if (kind == KIND_POPUP) {
    // The parent's visual may be a GL one, which the root's colormap does
    // not fit.
    XSetWindowAttributes a;
    a.save_under = True;
    a.override_redirect = False;
    a.colormap = pa.colormap;
    id = XCreateWindow(d, root, x, y, uw, uh, 1, pa.depth, InputOutput, pa.visual,
                       CWSaveUnder | CWOverrideRedirect | CWColormap, &a);
  } else {
    id = XCreateWindow(d, xparent, x, y, uw, uh, border, pa.depth, InputOutput, pa.visual, 0, nullptr);
  }
  if (kind != KIND_CHILD) {
    settitle(d, id, title);
    setnormalhints(d, id, x, y, width, height, flags);
    Atom del = XInternAtom(d, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(d, id, &del, 1);
    if (kind == KIND_POPUP) XSetTransientForHint(d, id, parentid);
  }
  XSelectInput(d, id,
               KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                   ExposureMask | StructureNotifyMask);
  XMapWindow(d, id);
  XFlush(d);

  int k = m->pushmallocClear(WIN_SLOTS);
  if (!k && _windowCreateInfo(w, m->get(0), id, flags, kind == KIND_POPUP ? parentid : 0)) k = -1;
  if (k) {
    if (vi) XFree(vi);
    return windowfail(m, depth, k);
  }
  if (vi) {
    _windowInitGL(w, vi, id, m->get(0));
    XFree(vi);
  }
  k = m->util->extroots->registerextroot(w->windowkind, static_cast<uint32_t>(id), NIL, _windowKill, w);
  if (k) return windowfail(m, depth, k);
  m->stackset(m->getslot(nargs), m->get(0));
  m->drop(nargs);
  return 0;
}

int windowCreate(void* c) { return create(NYDW(c), KIND_TOP); }
int windowCreatePopup(void* c) { return create(NYDW(c), KIND_POPUP); }
int windowCreateChild(void* c) { return create(NYDW(c), KIND_CHILD); }

int windowDestroy(void* c) {
  Nydwindow* w = NYDW(c);
  if (_windowGetHwnd(w->m->get(0))) _windowKill(w, w->m->get(0), 0);
  return 0;
}

// A failing XGetGeometry means the window is gone (destroyed with its
// parent, say): the query gives nil.
int geometry(Nydwindow* w, bool height) {
  Memory* m = w->m;
  Window id = liveid(w, m->get(0));
  uint32_t r = NIL;
  Window root;
  int x, y;
  unsigned ww, wh, bw, dp;
  if (id && XGetGeometry(w->display, id, &root, &x, &y, &ww, &wh, &bw, &dp))
    r = INTTOVAL(static_cast<int>(height ? wh : ww));
  return natresult(m, 1, r);
}
int windowW(void* c) { return geometry(NYDW(c), false); }
int windowH(void* c) { return geometry(NYDW(c), true); }

int position(Nydwindow* w, bool vertical) {
  Memory* m = w->m;
  uint32_t win = m->get(0);
  Window id = liveid(w, win);
  uint32_t r = NIL;
  if (id) {
    Display* d = w->display;
    Window root = RootWindow(d, w->screen);
    int x, y;
    // A window too deep for the walk reads -1 (minus its father's
    // position); only one that is gone reads nil.
    if (windowXY(d, id, root, &x, &y) >= 0) {
      Window father = _windowGetFather(win);
      int fx = 0, fy = 0;
      if (father) windowXY(d, father, root, &fx, &fy);
      r = INTTOVAL(vertical ? y - fy : x - fx);
    }
  }
  return natresult(m, 1, r);
}
int windowX(void* c) { return position(NYDW(c), false); }
int windowY(void* c) { return position(NYDW(c), true); }

int windowSetPlacement(void* c) {
  Nydwindow* w = NYDW(c);
  Memory* m = w->m;
  uint32_t win = m->get(4);
  int x = I(m, 3), y = I(m, 2), width = I(m, 1), height = I(m, 0);
  m->drop(4);
  Window id = liveid(w, win);
  // Nil reads 0 here: like any size out of range it leaves the window as
  // it is, hints, place and size.
  if (!id || !windowsizeok(width, height)) return 0;
  Display* d = w->display;
  Window father = _windowGetFather(win);
  if (father) {
    int fx, fy;
    windowXY(d, father, RootWindow(d, w->screen), &fx, &fy);
    x += fx;
    y += fy;
  }
  setnormalhints(d, id, x, y, width, height, _windowGetFlags(win));
  XMoveResizeWindow(d, id, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height));
  XFlush(d);
  return 0;
}

int identity(void*) { return 0; }

int windowFocus(void* c) {
  Nydwindow* w = NYDW(c);
  Window id = liveid(w, w->m->get(0));
  if (id) {
    XSetInputFocus(w->display, id, RevertToNone, CurrentTime);
    XFlush(w->display);
  }
  return 0;
}

int windowSetName(void* c) {
  Nydwindow* w = NYDW(c);
  Memory* m = w->m;
  uint32_t title = m->pull();
  Window id = liveid(w, m->get(0));
  if (title != NIL && id) {
    settitle(w->display, id, textarg(title, ""));
    XFlush(w->display);
  }
  return 0;
}

// The pointer's root position and the modifier mask, after opening the
// connection. 0, or startX's failure (no display).
int querypointer(Nydwindow* w, int* x, int* y, unsigned* mask) {
  int k = w->startX(nullptr);
  if (k) return k;
  Window root, child;
  int wx, wy;
  *x = *y = 0;
  *mask = 0;
  XQueryPointer(w->display, RootWindow(w->display, w->screen), &root, &child, x, y, &wx, &wy, mask);
  return 0;
}

int keyboardState(void* c) {
  Nydwindow* w = NYDW(c);
  int x, y;
  unsigned mask;
  // Without a display the answer is nil, and the program goes on.
  if (querypointer(w, &x, &y, &mask)) return w->m->push(NIL);
  int r = ((mask & ShiftMask) ? 1 : 0) | ((mask & Mod1Mask) ? 2 : 0) | ((mask & ControlMask) ? 4 : 0) |
          ((mask & Mod2Mask) ? 8 : 0);
  return w->m->push(INTTOVAL(r));
}

int mousePosition(void* c) {
  Nydwindow* w = NYDW(c);
  int x, y;
  unsigned mask;
  if (querypointer(w, &x, &y, &mask)) return w->m->push(NIL);
  return windowpushpair(w->m, x, y);
}

int screenSize(void* c) {
  Nydwindow* w = NYDW(c);
  if (w->startX(nullptr)) return w->m->push(NIL);
  return windowpushpair(w->m, DisplayWidth(w->display, w->screen), DisplayHeight(w->display, w->screen));
}

int cursorSize(void* c) { return windowpushpair(NYDW(c)->m, 32, 32); }

}  // namespace

Memory* windowmemory(void* context) { return NYDW(context)->m; }
void windowpaintset(uint32_t) {}

int windowaddnatives(Nydwindow* w) {
  WindowNatives n = {windowCreate, windowCreatePopup, windowCreateChild, windowDestroy,
                     windowW, windowH, windowSetPlacement, windowX, windowY,
                     identity, identity, windowFocus, windowSetName,
                     keyboardState, mousePosition, screenSize,
                     cursorSize, cursorCreate, cursorSet, cursorDestroy, identity,
                     false};
  return windowaddtable(w->m, w, n);
}
