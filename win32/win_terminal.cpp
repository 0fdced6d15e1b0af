// The terminal window of the Windows build: a fixed text screen of 80
// columns showing the last 39 lines of the ring (core/termring.h), with
// scroll-back (Up, Down) and eight colour schemes (Tab). Closing it stops
// the machine the first time and ends the process the second time.
//
// Test switch: with NYD_CONSOLE=1 in the environment the text also goes to
// the standard handles, the program's output to standard output and the
// machine's messages to standard error, as on the Unix builds: a length
// echo that the mask keeps off the window is copied there too, as the Unix
// console shows it.
#include <windows.h>

#include <cstdlib>
#include <cstring>

#include "memory.h"
#include "startup.h"
#include "term_host.h"
#include "terminal.h"
#include "termring.h"
#include "win_console.h"

struct TermWindow {
  HWND hwnd = nullptr;
  int charwidth = 8;
  int lineheight = 16;
  int suspended = 0;
  Terminal* term = nullptr;
  TermRing ring;
};

const bool termhost_maskedecho = true;

namespace {
// Set when the terminal window could not be made (no display): the text
// then goes to the standard handles, as with NYD_CONSOLE=1, rather than
// nowhere, and the process ends once nothing can call back.
bool windowless = false;
}  // namespace

bool win_consolemode() {
  if (windowless) return true;
  const char* on = getenv("NYD_CONSOLE");
  return on && strcmp(on, "1") == 0;
}

namespace {
COLORREF colorref(uint32_t rgb) { return RGB((rgb >> 16) & 255, (rgb >> 8) & 255, rgb & 255); }

void prepare(TermWindow* w, HDC dc) {
  SetTextColor(dc, colorref(TermRing::textcolour(w->ring.scheme)));
  SetBkColor(dc, colorref(TermRing::backcolour(w->ring.scheme)));
  SelectObject(dc, GetStockObject(ANSI_FIXED_FONT));
}

int rowy(TermWindow* w, int row) { return (row + 1) * w->lineheight + 1; }

void drawrows(TermWindow* w, HDC dc, int from, int to) {
  for (int row = from; row < to; row++)
    TextOutA(dc, 0, rowy(w, row), w->ring.ring[w->ring.rowline(row)], TermRing::COLUMNS);
}

void paint(TermWindow* w) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(w->hwnd, &ps);
  prepare(w, dc);
  TextOutA(dc, 0, 0, w->ring.header, TermRing::COLUMNS);
  drawrows(w, dc, 0, TermRing::PAGELINES);
  EndPaint(w->hwnd, &ps);
}

// After an echo: the whole page when a line was finished, else the bottom
// row alone, and only while the newest page is shown.
void draw(TermWindow* w, bool finished) {
  if (!w->hwnd || w->suspended) return;
  if (!finished && w->ring.page != 0) return;
  HDC dc = GetDC(w->hwnd);
  prepare(w, dc);
  drawrows(w, dc, finished ? 0 : TermRing::PAGELINES - 1, TermRing::PAGELINES);
  ReleaseDC(w->hwnd, dc);
}

void repaint(TermWindow* w) {
  if (!w->hwnd) return;
  InvalidateRect(w->hwnd, nullptr, FALSE);
  UpdateWindow(w->hwnd);
}

void writehandle(DWORD which, const char* bytes, size_t n) {
  HANDLE h = GetStdHandle(which);
  if (!h || h == INVALID_HANDLE_VALUE) return;
  DWORD done;
  WriteFile(h, bytes, static_cast<DWORD>(n), &done, nullptr);
}

LRESULT CALLBACK terminalWndProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  TermWindow* w = reinterpret_cast<TermWindow*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  if (!w) return DefWindowProcA(hwnd, msg, wparam, lparam);
  switch (msg) {
    case WM_PAINT:
      paint(w);
      return 0;
    case WM_KEYDOWN:
      if (wparam == VK_TAB) {
        w->ring.nextscheme();
        repaint(w);
      } else if (wparam == VK_UP) {
        if (w->ring.pageup()) repaint(w);
      } else if (wparam == VK_DOWN) {
        if (w->ring.pagedown()) repaint(w);
      }
      return 0;
    case WM_CLOSE: {
      Memory* m = w->term->m;
      if (!m) break;
      if (!m->stopped) {
        AbortNydel(m, 1);  // the window stays, showing the end line
        return 0;
      }
      CloseNydel(m);
      return 0;
    }
    default:
      break;
  }
  return DefWindowProcA(hwnd, msg, wparam, lparam);
}

void terminalRegisterClass(HINSTANCE instance) {
  WNDCLASSA wc = {};
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = terminalWndProc;
  wc.cbWndExtra = sizeof(LONG_PTR);
  wc.hInstance = instance;
  wc.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(101));
  wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
  wc.hbrBackground = GetSysColorBrush(COLOR_MENU);
  wc.lpszMenuName = "GenericMenu";
  wc.lpszClassName = "TerminalClass";
  RegisterClassA(&wc);
}
}  // namespace

TermWindow* termhost_open(Terminal* t, uintptr_t instance) {
  TermWindow* w = new TermWindow();
  w->term = t;
  HINSTANCE hi = reinterpret_cast<HINSTANCE>(instance);
  terminalRegisterClass(hi);
  HDC screen = GetDC(nullptr);
  if (screen) {
    SelectObject(screen, GetStockObject(ANSI_FIXED_FONT));
    TEXTMETRICA tm;
    if (GetTextMetricsA(screen, &tm)) {
      w->charwidth = tm.tmAveCharWidth;
      w->lineheight = tm.tmHeight;
    }
    ReleaseDC(nullptr, screen);
  }
  DWORD style = WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX;
  RECT r = {0, 0, TermRing::COLUMNS * w->charwidth, (TermRing::PAGELINES + 1) * w->lineheight + 1};
  AdjustWindowRect(&r, style, FALSE);
  w->hwnd = CreateWindowA("TerminalClass", "Terminal", style, CW_USEDEFAULT, CW_USEDEFAULT, r.right - r.left,
                          r.bottom - r.top, nullptr, nullptr, hi, nullptr);
  if (w->hwnd) {
    SetWindowLongPtrA(w->hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(w));
    ShowWindow(w->hwnd, SW_SHOW);
    UpdateWindow(w->hwnd);
    repaint(w);
  } else {
    static const char line[] =
        "Terminal : window not made (is there a display?), its text goes to the standard handles\n";
    writehandle(STD_ERROR_HANDLE, line, sizeof line - 1);
    windowless = true;
  }
  return w;
}

// The window outlives the terminal: it only forgets its text.
void termhost_close(TermWindow* w) {
  if (!w) return;
  if (w->hwnd) SetWindowLongPtrA(w->hwnd, GWLP_USERDATA, 0);
  delete w;
}

namespace {
// The console copy: the program's output to standard output, the rest to
// standard error.
void consolecopy(int msgmask, const char* bytes, size_t n) {
  if (n && win_consolemode()) writehandle((msgmask & 16) ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE, bytes, n);
}
}  // namespace

void termhost_maskedwrite(Terminal*, int msgmask, const char* bytes, size_t n) { consolecopy(msgmask, bytes, n); }

void termhost_write(Terminal* t, int msgmask, const char* bytes, size_t n) {
  TermWindow* w = t->window;
  consolecopy(msgmask, bytes, n);
  if (!w) return;
  bool finished = w->ring.add(bytes, n);
  draw(w, finished);
}

void termhost_colorchg(Terminal* t) {
  if (!t->window) return;
  t->window->ring.nextscheme();
  repaint(t->window);
}

void termhost_repaint(Terminal* t) {
  if (t->window) repaint(t->window);
}

void termhost_suspendpaint(Terminal* t, int flag) {
  if (!t->window) return;
  t->window->suspended = flag;
  if (!flag) draw(t->window, false);
}

TermRing* win_termring(Terminal* t) { return t->window ? &t->window->ring : nullptr; }
uintptr_t win_termhwnd(Terminal* t) { return t->window ? reinterpret_cast<uintptr_t>(t->window->hwnd) : 0; }
