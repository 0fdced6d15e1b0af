// Window messages turned into calls of the callbacks kept in window values.
#include "extroots.h"
#include "interpreter.h"
#include "memory.h"
#include "terminal.h"
#include "util.h"
#include "win_window.h"

namespace {

// Virtual-key codes 0 to 159 and their X11 keysyms; 0 for none.
struct Keysym {
  unsigned char vk;
  int keysym;
};
constexpr Keysym KEYSYMS[] = {
    {VK_PAUSE, 0xFF13},  {VK_CAPITAL, 0xFFE5}, {VK_PRIOR, 0xFF55},    {VK_NEXT, 0xFF56},
    {VK_END, 0xFF57},    {VK_HOME, 0xFF50},    {VK_LEFT, 0xFF51},     {VK_UP, 0xFF52},
    {VK_RIGHT, 0xFF53},  {VK_DOWN, 0xFF54},    {VK_SNAPSHOT, 0xFF15}, {VK_INSERT, 0xFF63},
    {VK_DELETE, 0xFFFF}, {VK_F1, 0xFFBE},      {VK_F2, 0xFFBF},       {VK_F3, 0xFFC0},
    {VK_F4, 0xFFC1},     {VK_F5, 0xFFC2},      {VK_F6, 0xFFC3},       {VK_F7, 0xFFC4},
    {VK_F8, 0xFFC5},     {VK_F9, 0xFFC6},      {VK_F10, 0xFFC7},      {VK_F11, 0xFFC8},
    {VK_F12, 0xFFC9},    {VK_NUMLOCK, 0xFF7F}, {VK_SCROLL, 0xFF14},
};
static_assert(sizeof KEYSYMS / sizeof KEYSYMS[0] == 27, "27 virtual keys have a keysym");

struct VkTable {
  int keysym[VK_KEYSYMS] = {};
  VkTable() {
    for (const Keysym& k : KEYSYMS) keysym[k.vk] = k.keysym;
  }
};
const VkTable vkKeysyms;

int lo16(uintptr_t v) { return static_cast<int16_t>(v & 0xFFFF); }
int hi16(uintptr_t v) { return static_cast<int16_t>((v >> 16) & 0xFFFF); }
// Bits 16 to 24 of a key message's lParam: the scan code and the
// extended-key bit.
int scancode(LPARAM l) { return static_cast<int>((static_cast<uintptr_t>(l) >> 16) & 0x1FF); }

// The left and top frame sizes of a window style.
void framesize(DWORD style, int* left, int* top) {
  RECT r = {100, 100, 300, 300};
  AdjustWindowRect(&r, style, FALSE);
  *left = 100 - r.left;
  *top = 100 - r.top;
}

int cb(Memory* m, uint32_t win, int slot, std::initializer_list<int> args) {
  return windowcallback(m, win, slot, static_cast<int>(args.size()), args.begin());
}

}  // namespace

int vkToKeysym(unsigned vk) { return vk < VK_KEYSYMS ? vkKeysyms.keysym[vk] : 0; }

int Nydwindow::paint(uint32_t win) {
  uint32_t callback = TABGET(VALTOPNT(win), WIN_CBPAINT);
  if (callback == NIL) return 0;
  int depth = m->getstackused();
  int k = m->push(win);
  if (!k) k = m->push(win);
  if (!k) k = m->push(callback);
  if (k) {
    m->drop(m->getstackused() - depth);
    return 1;
  }
  HWND hwnd = _windowGetHwnd(win);
  HDC kept = _windowGetPaintDC(win);
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  _windowSetPaintDC(win, dc);
  SetWindowLongA(hwnd, WEXTRA_PAINTED, 1);
  k = m->util->interpreter->go();
  EndPaint(hwnd, &ps);
  // The callback may have destroyed the window: the copy under the call
  // still holds the value.
  if (!k && m->getstackused() > depth) _windowSetPaintDC(m->get(m->getstackused() - depth - 1), kept);
  if (m->getstackused() > depth) m->drop(m->getstackused() - depth);
  return 1;
}

int Nydwindow::destroyevent(uint32_t win) {
  m->term->printf(4, "manage Destroy event\n");
  uint32_t callback = TABGET(VALTOPNT(win), WIN_CBDESTROY);
  int depth = m->getstackused();
  // The value stays on the stack under the callback, which may drop the
  // program's last reference to it, and through the release. The callback
  // still finds the window registered.
  int k = m->push(win);
  if (!k && callback != NIL) {
    k = m->push(win);
    if (!k) k = m->push(callback);
    if (!k) k = m->util->interpreter->go();
    if (!k) m->drop(1);
  }
  // Whatever destroys the window (a close, its parent, windowDestroy), it
  // is released now, callback or not. A failure has stopped the machine,
  // whose stop killed every window.
  if (!k) forget(m->get(0));
  if (m->getstackused() > depth) m->drop(m->getstackused() - depth);
  return callback != NIL;
}

LRESULT CALLBACK windowWndProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  Nydwindow* w = reinterpret_cast<Nydwindow*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  // Nothing calls back into a stopped machine (its stop destroys the
  // windows).
  if (!w || w->m->stopped) return DefWindowProcA(hwnd, msg, wparam, lparam);
  Memory* m = w->m;
  uint32_t win = m->util->extroots->searchextroot(w->windowkind, hwndkey(hwnd));
  if (win == NIL) return DefWindowProcA(hwnd, msg, wparam, lparam);
  int x = lo16(static_cast<uintptr_t>(lparam)), y = hi16(static_cast<uintptr_t>(lparam));
  int handled = 0;
  switch (msg) {
    case WM_DESTROY:
      handled = w->destroyevent(win);
      break;
    case WM_MOVE:
      handled = cb(m, win, WIN_CBMOVE, {x, y});
      break;
    case WM_SIZE: {
      RECT r = {};
      GetClientRect(hwnd, &r);
      handled = cb(m, win, WIN_CBSIZE, {static_cast<int>(r.right - r.left), static_cast<int>(r.bottom - r.top)});
      break;
    }
    case WM_PAINT:
      handled = w->paint(win);
      break;
    case WM_CLOSE: {
      int answer = 0;
      if (windowclosecallback(m, win, &answer) && answer == 0 && !m->stopped) return 0;
      break;
    }
    case WM_KEYDOWN: {
      int code = vkToKeysym(static_cast<unsigned>(wparam));
      if (code) handled = cb(m, win, WIN_CBKEYDOWN, {code});
      break;
    }
    case WM_CHAR:
      w->pushchar(static_cast<int>(wparam), scancode(lparam));
      handled = cb(m, win, WIN_CBKEYDOWN, {static_cast<int>(wparam)});
      break;
    case WM_KEYUP: {
      int code = vkToKeysym(static_cast<unsigned>(wparam));
      if (!code) code = w->popchar(scancode(lparam));
      if (code) handled = cb(m, win, WIN_CBKEYUP, {code});
      break;
    }
    case WM_MOUSEMOVE:
      handled = cb(m, win, WIN_CBMOUSEMOVE, {x, y});
      break;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
      SetCapture(hwnd);
      handled = cb(m, win, WIN_CBCLICK, {x, y, msg == WM_RBUTTONDOWN ? 1 : 0});
      break;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
      ReleaseCapture();
      handled = cb(m, win, WIN_CBUNCLICK, {x, y, msg == WM_RBUTTONUP ? 1 : 0});
      break;
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
      SetCapture(hwnd);
      handled = cb(m, win, WIN_CBDCLICK, {x, y, msg == WM_RBUTTONDBLCLK ? 1 : 0});
      break;
    case WM_MOUSEWHEEL: {
      int steps = hi16(wparam) / WHEEL_DELTA;
      int keys = lo16(wparam);
      RECT r = {};
      GetWindowRect(hwnd, &r);
      int left, top;
      framesize(_windowGetFlags(win), &left, &top);
      handled = cb(m, win, WIN_CBWHEEL, {steps, keys, x - r.left - left, y - r.top - top});
      break;
    }
    default:
      break;
  }
  if (handled) return 0;
  return DefWindowProcA(hwnd, msg, wparam, lparam);
}
