/*
 * Creates the hidden message-only window and routes its messages to registered handlers. The
 * constructor registers the class, creates the window and stores the Winhook pointer in its user
 * data. The window procedure reads that pointer back and passes each message to msg_doevents. stop
 * clears the pointer before destroying the window, so later messages go only to DefWindowProcA.
 */
#include "winhook.h"

#include <windows.h>

#include "memory.h"
#include "terminal.h"

namespace {
LRESULT CALLBACK winhookWndProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  // Messages that come during the creation find no Winhook yet.
  Winhook* w = reinterpret_cast<Winhook*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  // A non-zero handler result consumes the message and skips default processing.
  if (w && w->msg_doevents(static_cast<int>(msg), wparam, lparam)) return 0;
  return DefWindowProcA(hwnd, msg, wparam, lparam);
}

void winhookRegisterClass(HINSTANCE instance) {
  WNDCLASSA wc = {};
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = winhookWndProc;
  wc.cbWndExtra = sizeof(LONG_PTR);
  wc.hInstance = instance;
  wc.lpszMenuName = "GenericMenu";
  wc.lpszClassName = "WinhookClass";
  RegisterClassA(&wc);
}
}  // namespace

Winhook::Winhook(uintptr_t instance) {
  HINSTANCE hi = reinterpret_cast<HINSTANCE>(instance);
  winhookRegisterClass(hi);
  // Message-only: never shown, it needs no display, so that timers and
  // sockets run also where no window can be made (wine without an X
  // server).
  HWND h = CreateWindowExA(0, "WinhookClass", "Winhook", 0, 0, 0, 1, 1, HWND_MESSAGE, nullptr, hi, nullptr);
  // If creation fails, hwnd stays 0, which target reports and stop skips.
  hwnd = reinterpret_cast<uintptr_t>(h);
  if (h) {
    SetWindowLongPtrA(h, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    ShowWindow(h, SW_HIDE);
    UpdateWindow(h);
  }
}

Winhook::~Winhook() {
  stop();
  while (entries) {
    WinhookMsg* next = entries->next;
    delete entries;
    entries = next;
  }
}

void Winhook::stop() {
  if (!hwnd) return;
  HWND h = reinterpret_cast<HWND>(hwnd);
  // Cleared first so that messages sent during DestroyWindow find no Winhook.
  SetWindowLongPtrA(h, GWLP_USERDATA, 0);
  DestroyWindow(h);
  hwnd = 0;
}

uintptr_t Winhook::target(const char* component, const char* what) const {
  // Reported only after start has set m; before that, 0 is returned silently.
  if (!hwnd && m) m->term->printf(2, "%s : no notification window, no %s\n", component, what);
  return hwnd;
}

void Winhook::msg_create(void* obj, int msg, WINHOOKCALLBACK callback) {
  entries = new WinhookMsg{obj, msg, callback, entries};
}

int Winhook::msg_doevents(int msg, uintptr_t wparam, intptr_t lparam) {
  for (WinhookMsg* e = entries; e; e = e->next) {
    if (e->msg != msg) continue;
    // For example, if the newest handler of a message returns 2, the walk stops there and returns
    // 2, and older handlers are not called.
    if (int k = e->callback(e->obj, msg, wparam, lparam)) return k;
  }
  return 0;
}
