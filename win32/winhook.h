// Winhook: the hidden notification window of the Windows build. Timers,
// sockets, sound buffers and camera frames reach the machine as messages to
// it; each native library registers a handler for its message numbers
// (1024 up, handed out in registration order, or the system's fixed ones).
#ifndef NYD_WINHOOK_H
#define NYD_WINHOOK_H

#include <cstdint>

class Memory;

// Handler: (object, message, wParam, lParam); non-zero ends the dispatch.
typedef int (*WINHOOKCALLBACK)(void* obj, int msg, uintptr_t wparam, intptr_t lparam);

struct WinhookMsg {
  void* obj;
  int msg;
  WINHOOKCALLBACK callback;
  WinhookMsg* next;  // the older entry
};

class Winhook {
 public:
  static constexpr int FIRSTMSG = 1024;  // WM_USER

  uintptr_t hwnd = 0;  // 0 once destroyed
  Memory* m = nullptr;
  WinhookMsg* entries = nullptr;  // newest first
  int nextmsg = FIRSTMSG;
  // Open devices that will still send their fixed system messages (the
  // sound devices); their handlers alone keep nothing waiting.
  int busy = 0;

  explicit Winhook(uintptr_t instance);
  ~Winhook();
  Winhook(const Winhook&) = delete;
  Winhook& operator=(const Winhook&) = delete;

  int start(Memory* mem) {
    m = mem;
    return 0;
  }
  // Destroys the window, so that nothing reaches a stopped machine.
  void stop();

  int msg_newid() { return nextmsg++; }
  uintptr_t gethwnd() const { return hwnd; }
  // The window, for a library about to make something that only its
  // messages would ever wake (a timer, a socket, a sound device, a
  // capture). Without it (never made, or destroyed) that thing must not be
  // made: 0, and "<component> : no notification window, no <what>\n" at
  // mask 2 once started.
  uintptr_t target(const char* component, const char* what) const;
  // A new handler in front of the others; no check for duplicates.
  void msg_create(void* obj, int msg, WINHOOKCALLBACK callback);
  // Calls the handlers of msg newest first; the first non-zero result,
  // else 0.
  int msg_doevents(int msg, uintptr_t wparam, intptr_t lparam);
  // Whether an open device may still send its messages. Handlers, which
  // the libraries register once at start, keep nothing waiting: their
  // resources (timers, sockets, windows) are external roots while they live.
  bool pending() const { return busy > 0; }
};

#endif
