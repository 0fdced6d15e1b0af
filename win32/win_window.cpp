// Win32 windows: the library object, the window class, info blocks, the
// kill function and the WGL contexts of windows.
#include "win_window.h"

#include "extroots.h"
#include "memory.h"
#include "qgl.h"
#include "terminal.h"
#include "util.h"
#include "winutil.h"

namespace {

uint32_t infoblock(uint32_t win) {
  if (win == NIL) return 0;
  uint32_t info = TABGET(VALTOPNT(win), WIN_INFO);
  return info == NIL ? 0 : VALTOPNT(info);
}

uint32_t* infoword(uint32_t info, int word) { return TABSTART(info) + word * PNTSLOTS; }

void* getword(uint32_t win, int word) {
  uint32_t info = infoblock(win);
  return info ? RAWPNTGET(infoword(info, word)) : nullptr;
}

void setword(uint32_t win, int word, const void* p) {
  uint32_t info = infoblock(win);
  if (info) RAWPNTSET(infoword(info, word), p);
}

}  // namespace

int Nydwindow::start(HINSTANCE inst, Memory* mem) {
  instance = inst;
  defaultcursor = LoadCursorA(nullptr, IDC_ARROW);
  windowRegisterClass(instance, defaultcursor);
  m = mem;
  nchars = 0;
  windowkind = m->util->extroots->getavailableid();
  return windowaddnatives(this);
}

void Nydwindow::pushchar(int c, int scan) {
  for (int i = 0; i < nchars; i++)
    if (scans[i] == scan) {
      chars[i] = c;
      return;
    }
  if (nchars == REMEMBERED_CHARS) {
    for (int i = 1; i < nchars; i++) {
      chars[i - 1] = chars[i];
      scans[i - 1] = scans[i];
    }
    nchars--;
  }
  chars[nchars] = c;
  scans[nchars] = scan;
  nchars++;
}

int Nydwindow::popchar(int scan) {
  for (int i = 0; i < nchars; i++)
    if (scans[i] == scan) {
      int c = chars[i];
      for (int j = i + 1; j < nchars; j++) {
        chars[j - 1] = chars[j];
        scans[j - 1] = scans[j];
      }
      nchars--;
      return c;
    }
  return 0;
}

void windowRegisterClass(HINSTANCE instance, HCURSOR cursor) {
  WNDCLASSA wc = {};
  wc.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
  wc.lpfnWndProc = windowWndProc;
  wc.cbWndExtra = 4;
  wc.hInstance = instance;
  wc.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(101));
  wc.hCursor = cursor;
  wc.hbrBackground = GetSysColorBrush(COLOR_MENU);
  wc.lpszMenuName = "GenericMenu";
  wc.lpszClassName = "WindowClass";
  // A second machine in the process finds the class registered already.
  RegisterClassA(&wc);
}

// ---- info blocks ----

HWND _windowGetHwnd(uint32_t win) { return static_cast<HWND>(getword(win, WINFO_HWND)); }
HDC _windowGetPaintDC(uint32_t win) { return static_cast<HDC>(getword(win, WINFO_PAINTDC)); }
void _windowSetPaintDC(uint32_t win, HDC dc) { setword(win, WINFO_PAINTDC, dc); }
DWORD _windowGetFlags(uint32_t win) {
  return static_cast<DWORD>(reinterpret_cast<uintptr_t>(getword(win, WINFO_STYLE)));
}

void _windowSetgl(uint32_t win, HDC dc, HGLRC rc) {
  setword(win, WINFO_GLDC, dc);
  setword(win, WINFO_GLRC, rc);
}

void _windowGetgl(uint32_t win, HDC* dc, HGLRC* rc) {
  *dc = static_cast<HDC>(getword(win, WINFO_GLDC));
  *rc = static_cast<HGLRC>(getword(win, WINFO_GLRC));
}

int _windowCreateInfo(Nydwindow* w, uint32_t win, HWND hwnd, HDC paintdc, DWORD style) {
  Memory* m = w->m;
  m->term->printf(4, "create window %d\n", static_cast<int>(win));
  uint32_t info = m->malloc(WINFO_WORDS * PNTSLOTS, TYPE_BINARY);
  if (!info) return -1;
  // The window value was on the stack top before the allocation.
  win = m->get(0);
  m->tabset(VALTOPNT(win), WIN_INFO, PNTTOVAL(info));
  RAWPNTSET(infoword(info, WINFO_HWND), hwnd);
  RAWPNTSET(infoword(info, WINFO_PAINTDC), paintdc);
  RAWPNTSET(infoword(info, WINFO_STYLE), reinterpret_cast<void*>(static_cast<uintptr_t>(style)));
  RAWPNTSET(infoword(info, WINFO_GLDC), nullptr);
  RAWPNTSET(infoword(info, WINFO_GLRC), nullptr);
  return 0;
}

// ---- GL ----

void _windowInitGL(Memory* m, uint32_t win) {
  HWND hwnd = _windowGetHwnd(win);
  HDC dc = GetDC(hwnd);
  if (!dc) return;
  PIXELFORMATDESCRIPTOR pfd = {};
  pfd.nSize = sizeof pfd;
  pfd.nVersion = 1;
  pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
  pfd.iPixelType = PFD_TYPE_RGBA;
  pfd.cColorBits = 24;
  pfd.cDepthBits = 16;
  pfd.iLayerType = PFD_MAIN_PLANE;
  int format = ChoosePixelFormat(dc, &pfd);
  HGLRC rc = format && SetPixelFormat(dc, format, &pfd) ? wglCreateContext(dc) : nullptr;
  if (!rc) {
    // No context: the window stays a plain one, without a GL device context.
    m->term->printf(4, "no OpenGL context for window %d\n", static_cast<int>(win));
    ReleaseDC(hwnd, dc);
    return;
  }
  wglMakeCurrent(dc, rc);
  initGLprocs(m);
  _windowSetgl(win, dc, rc);
  if (Nydwindow* w = m->winutil ? m->winutil->getnydwindow() : nullptr) w->contexts.insert(rc);
}

void _windowReleaseGL(uint32_t win) {
  HDC dc;
  HGLRC rc;
  _windowGetgl(win, &dc, &rc);
  if (!dc) return;
  wglMakeCurrent(nullptr, nullptr);
  if (rc) wglDeleteContext(rc);
  ReleaseDC(_windowGetHwnd(win), dc);
  _windowSetgl(win, nullptr, nullptr);
}

int _windowSetFullscreen(Nydwindow*, HWND, int, int) { return -3; }

// ---- kill ----

namespace {
// The WGL context and its device context, out of the context set too.
void releasegl(Nydwindow* w, uint32_t win) {
  HDC dc;
  HGLRC rc;
  _windowGetgl(win, &dc, &rc);
  if (rc) w->contexts.erase(rc);
  _windowReleaseGL(win);
}
}  // namespace

int _windowKill(void* arg, uint32_t win, int keep) {
  Nydwindow* w = static_cast<Nydwindow*>(arg);
  Memory* m = w->m;
  m->term->printf(4, "destroy window %d %d\n", static_cast<int>(win), keep);
  HWND hwnd = _windowGetHwnd(win);
  if (!hwnd) return 0;
  // The contexts go before the window they draw on.
  releasegl(w, win);
  // WM_DESTROY runs the destroy callback and releases the window (a stopped
  // machine gets no WM_DESTROY): the value stays on the stack meanwhile,
  // and what is left is released here.
  if (m->push(win)) return MTLERR_OM;
  if (!keep) DestroyWindow(hwnd);
  win = m->pull();
  return w->forget(win);
}

int Nydwindow::forget(uint32_t win) {
  HWND hwnd = _windowGetHwnd(win);
  if (!hwnd) return 0;
  releasegl(this, win);
  m->tabset(VALTOPNT(win), WIN_INFO, NIL);
  // The handle leaves the registry: the system may give it to another
  // window.
  return m->util->extroots->removeextroot(windowkind, hwndkey(hwnd));
}

// ---- library ----

Memory* windowmemory(void* context) { return static_cast<Nydwindow*>(context)->m; }

void windowpaintset(uint32_t win) {
  HWND hwnd = _windowGetHwnd(win);
  // Only for a window that no paint callback has drawn yet, whose first
  // paint the system handled before the program could set one: a request
  // for a window already drawn would let paint callbacks that set each
  // other's (or their own) ask for paints without end. Without erasing:
  // the callback draws over what the window shows, as on every paint.
  if (hwnd && !GetWindowLongA(hwnd, WEXTRA_PAINTED)) InvalidateRect(hwnd, nullptr, FALSE);
}

int nydwindowInit(void* arg, Memory* m, void** obj) {
  Nydwindow* w = new Nydwindow();
  int k = w->start(static_cast<HINSTANCE>(arg), m);
  if (k) {
    delete w;
    return k;
  }
  *obj = w;
  return 0;
}

void nydwindowRelease(void* obj) { delete static_cast<Nydwindow*>(obj); }
