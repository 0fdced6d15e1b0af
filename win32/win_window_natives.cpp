// The natives of the window library on Win32: creation, queries,
// placement, visibility, focus, titles, pointer and keyboard state.
// Integer arguments given as nil count as 0 unless nil has a meaning; a nil
// window, or one already killed, makes a native do nothing (queries then
// give nil).
#include <string>

#include "extroots.h"
#include "memory.h"
#include "stdlib_native.h"
#include "terminal.h"
#include "util.h"
#include "win_cursor.h"
#include "win_window.h"

namespace {

Nydwindow* NYDW(void* context) { return static_cast<Nydwindow*>(context); }

int I(Memory* m, int i) { return VALTOINT(m->get(i)); }

std::string textarg(uint32_t w, const char* dflt) {
  if (w == NIL) return dflt;
  return std::string(STRSTART(VALTOPNT(w)), STRLEN(VALTOPNT(w)));
}

enum { KIND_TOP, KIND_POPUP, KIND_CHILD };

// The style of the creation flags: windowCreate looks at flags & 7, a
// pop-up at the whole word (so WINDOW_GL makes a pop-up captioned).
DWORD stylefor(int kind, int flags) {
  if (kind == KIND_CHILD) return WS_CHILD | WS_CLIPCHILDREN | ((flags & CHILD_BORDER_FLAG) ? WS_BORDER : 0);
  int f = kind == KIND_TOP ? (flags & 7) : flags;
  DWORD s;
  if (f == WINDOW_RESIZE_FLAG) s = WS_OVERLAPPEDWINDOW;
  else if (f == WINDOW_NOMENU_FLAG) s = WS_POPUP;
  else if (f == 3) s = WS_POPUP | WS_THICKFRAME;
  else if (f == WINDOW_FULLSCREEN_FLAG && kind == KIND_TOP) s = WS_POPUP;
  else s = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
  return s | WS_CLIPCHILDREN;
}

void outersize(DWORD style, int width, int height, int* ow, int* oh) {
  RECT r = {0, 0, width, height};
  AdjustWindowRect(&r, style, FALSE);
  *ow = r.right - r.left;
  *oh = r.bottom - r.top;
}

// The three creating natives. The arguments stay on the stack until the new
// value replaces them.
int create(Nydwindow* w, int kind) {
  Memory* m = w->m;
  // A pop-up takes seven arguments (parent, x, y, width, height, flags, title from index 6 down to
  // 0), a top window six (no parent), a child six (parent, x, y, width, height, flags, no title);
  // base is where x sits, so the reads below fit all three layouts.
  int nargs = kind == KIND_POPUP ? 7 : 6;
  int base = kind == KIND_CHILD ? 4 : 5;  // stack index of x
  uint32_t xv = m->get(base), yv = m->get(base - 1);
  int width = I(m, base - 2), height = I(m, base - 3);
  int flags = I(m, base - 4);
  std::string title = kind == KIND_CHILD ? "nydel" : textarg(m->get(0), "Nydel");
  // The stack depth below the arguments, which windowfail gets back to on failure.
  int depth = m->getstackused() - nargs;
  bool fullscreen = kind == KIND_TOP && (flags & 7) == WINDOW_FULLSCREEN_FLAG;
  // A size out of range makes nothing; a full-screen window of 0 x 0 (nil
  // counting as 0) is one of the desktop's size.
  if (!(fullscreen && !width && !height) && !windowsizeok(width, height)) return natresult(m, nargs, NIL);
  HWND parent = nullptr;
  if (kind != KIND_TOP) {
    // Index nargs - 1 is the parent for both a pop-up (6) and a child (5); a dead or nil parent
    // makes nothing.
    parent = _windowGetHwnd(m->get(nargs - 1));
    if (!parent) return natresult(m, nargs, NIL);
  }
  DWORD style = stylefor(kind, flags);
  int ow, oh, x, y;
  // Full screen takes the given sizes as the outer size, with no frame added, at the screen's
  // origin.
  if (fullscreen) {
    ow = width;
    oh = height;
    if (!width && !height) {
      RECT r = {};
      GetWindowRect(GetDesktopWindow(), &r);
      ow = r.right - r.left;
      oh = r.bottom - r.top;
    }
    x = y = 0;
  } else {
    // The arguments give the client area; the window is made that much larger for the frame and
    // caption of its style.
    outersize(style, width, height, &ow, &oh);
    // A nil coordinate lets the system choose the place.
    x = xv == NIL ? CW_USEDEFAULT : VALTOINT(xv);
    y = yv == NIL ? CW_USEDEFAULT : VALTOINT(yv);
  }
  // Only top windows accept dropped files.
  DWORD exstyle = kind == KIND_TOP ? WS_EX_ACCEPTFILES : 0;
  HWND hwnd = CreateWindowExA(exstyle, "WindowClass", title.c_str(), style, x, y, ow, oh, parent, nullptr,
                              w->instance, nullptr);
  if (!hwnd) {
    // No display (wine without an X server), or no room for one more.
    m->term->printf(2, "Window : window not made (error %lu; is there a display?)\n",
                    static_cast<unsigned long>(GetLastError()));
    return natresult(m, nargs, NIL);
  }
  // The library object is stored with the window before ShowWindow and UpdateWindow send it their
  // first messages.
  SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(w));
  ShowWindow(hwnd, SW_SHOW);
  UpdateWindow(hwnd);
  if (fullscreen) m->term->printf(1, "fullscreen result=%d\n", _windowSetFullscreen(w, hwnd, ow, oh));

  // The new table value goes on the stack top, where _windowCreateInfo and _windowInitGL read it
  // from.
  int k = m->pushmallocClear(WIN_SLOTS);
  if (!k && _windowCreateInfo(w, m->get(0), hwnd, nullptr, style)) k = -1;
  if (k) return windowfail(m, depth, k);
  if (flags & WINDOW_GL_FLAG) _windowInitGL(m, m->get(0));
  // The root is keyed by the handle's low 32 bits (hwndkey), and _windowKill gets w back as its
  // argument.
  k = m->util->extroots->registerextroot(w->windowkind, hwndkey(hwnd), NIL, _windowKill, w);
  if (k) return windowfail(m, depth, k);
  // With the new value at index 0, index nargs is the first argument: the value overwrites it, and
  // dropping nargs removes the rest, so one value replaces the arguments.
  m->stackset(m->getslot(nargs), m->get(0));
  m->drop(nargs);
  return 0;
}

int windowCreate(void* c) { return create(NYDW(c), KIND_TOP); }
int windowCreatePopup(void* c) { return create(NYDW(c), KIND_POPUP); }
int windowCreateChild(void* c) { return create(NYDW(c), KIND_CHILD); }

int windowDestroy(void* c) {
  Nydwindow* w = NYDW(c);
  // The window value stays on the stack as the result; keep 0 makes _windowKill destroy the Win32
  // window too.
  if (_windowGetHwnd(w->m->get(0))) _windowKill(w, w->m->get(0), 0);
  return 0;
}

// The client area, without frame or caption; nil for a dead window or a failed query.
int clientsize(Nydwindow* w, bool height) {
  Memory* m = w->m;
  HWND h = _windowGetHwnd(m->get(0));
  RECT r;
  uint32_t v = NIL;
  if (h && GetClientRect(h, &r)) v = INTTOVAL(height ? r.bottom - r.top : r.right - r.left);
  return natresult(m, 1, v);
}
int windowW(void* c) { return clientsize(NYDW(c), false); }
int windowH(void* c) { return clientsize(NYDW(c), true); }

// The outer rectangle in screen coordinates, for child windows too.
int position(Nydwindow* w, bool vertical) {
  Memory* m = w->m;
  HWND h = _windowGetHwnd(m->get(0));
  RECT r;
  uint32_t v = NIL;
  if (h && GetWindowRect(h, &r)) v = INTTOVAL(vertical ? r.top : r.left);
  return natresult(m, 1, v);
}
int windowX(void* c) { return position(NYDW(c), false); }
int windowY(void* c) { return position(NYDW(c), true); }

int windowSetPlacement(void* c) {
  Nydwindow* w = NYDW(c);
  Memory* m = w->m;
  uint32_t win = m->get(4);
  uint32_t x = m->get(3), y = m->get(2), width = m->get(1), height = m->get(0);
  // Of the five arguments only the window is left, as the result.
  m->drop(4);
  HWND h = _windowGetHwnd(win);
  // Nil keeps a side as it is; a side out of range leaves the whole
  // window as it is.
  auto sideok = [](uint32_t v) { return v == NIL || windowsideok(VALTOINT(v)); };
  // The window's own stored style is passed, so that the sizes are turned into outer sizes by the
  // frame it was made with.
  if (h && sideok(width) && sideok(height)) _windowSetPlacement(h, _windowGetFlags(win), FALSE, x, y, width, height);
  return 0;
}

int showhide(Nydwindow* w, int how) {
  HWND h = _windowGetHwnd(w->m->get(0));
  if (h) ShowWindow(h, how);
  return 0;
}
int windowShow(void* c) { return showhide(NYDW(c), SW_SHOW); }
int windowHide(void* c) { return showhide(NYDW(c), SW_HIDE); }

int windowFocus(void* c) {
  HWND h = _windowGetHwnd(NYDW(c)->m->get(0));
  if (h) SetFocus(h);
  return 0;
}

int windowSetName(void* c) {
  Memory* m = NYDW(c)->m;
  // Pulled off the stack, so the window value under it is the result; a nil title leaves the
  // caption as it is.
  uint32_t title = m->pull();
  HWND h = _windowGetHwnd(m->get(0));
  if (h && title != NIL) SetWindowTextA(h, textarg(title, "").c_str());
  return 0;
}

int keyboardState(void* c) {
  Memory* m = NYDW(c)->m;
  auto down = [](int vk) { return (GetKeyState(vk) & 0x8000) != 0; };
  // The high bit of GetKeyState means down; Shift with Control held gives 1 | 4 = 5.
  int r = (down(VK_SHIFT) ? 1 : 0) | (down(VK_MENU) ? 2 : 0) | (down(VK_CONTROL) ? 4 : 0);
  return m->push(INTTOVAL(r));
}

int mousePosition(void* c) {
  POINT p = {};
  GetCursorPos(&p);
  return windowpushpair(NYDW(c)->m, p.x, p.y);
}

int screenSize(void* c) {
  RECT r = {};
  GetWindowRect(GetDesktopWindow(), &r);
  return windowpushpair(NYDW(c)->m, r.right - r.left, r.bottom - r.top);
}

int cursorSize(void* c) {
  return windowpushpair(NYDW(c)->m, GetSystemMetrics(SM_CXCURSOR), GetSystemMetrics(SM_CYCURSOR));
}

}  // namespace

// Works on the restored rectangle, so a minimized or maximized window keeps its state and gets the
// new place once it is restored.
void _windowSetPlacement(HWND hwnd, DWORD style, BOOL menu, uint32_t x, uint32_t y, uint32_t width,
                         uint32_t height) {
  WINDOWPLACEMENT p = {};
  p.length = sizeof p;
  if (!GetWindowPlacement(hwnd, &p)) return;
  RECT& n = p.rcNormalPosition;
  int left = x == NIL ? n.left : VALTOINT(x);
  int top = y == NIL ? n.top : VALTOINT(y);
  int ow = n.right - n.left, oh = n.bottom - n.top;
  if (width != NIL) {
    // A one-pixel-high rectangle is adjusted only to find the width with the frame added, since
    // the height is converted separately below.
    RECT r = {0, 0, VALTOINT(width), 1};
    AdjustWindowRect(&r, style, menu);
    ow = r.right - r.left;
  }
  if (height != NIL) {
    RECT r = {0, 0, 1, VALTOINT(height)};
    AdjustWindowRect(&r, style, menu);
    oh = r.bottom - r.top;
  }
  // A negative outer size leaves the window as it is.
  if (ow < 0 || oh < 0) return;
  n.left = left;
  n.top = top;
  n.right = left + ow;
  n.bottom = top + oh;
  SetWindowPlacement(hwnd, &p);
  UpdateWindow(hwnd);
}

int windowaddnatives(Nydwindow* w) {
  // The entries follow the order of the WindowNatives fields; the cursor natives come from
  // win_cursor.h.
  WindowNatives n = {windowCreate, windowCreatePopup, windowCreateChild, windowDestroy,
                     windowW, windowH, windowSetPlacement, windowX, windowY,
                     windowShow, windowHide, windowFocus, windowSetName,
                     keyboardState, mousePosition, screenSize,
                     cursorSize, cursorCreate, cursorSet, cursorDestroy, cursorShow,
                     true};
  return windowaddtable(w->m, w, n);
}
