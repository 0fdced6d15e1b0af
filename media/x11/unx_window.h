// X11 windows: the window library's object, window values and their info
// blocks, and the natives table `windowname`.
//
// A window value is a 13-slot table: slot 0 the info block (nil once the
// window is killed), slots 1-12 the callbacks. The info block is a raw block
// of six 32-bit words: display marker, X window id, GC marker, creation
// flags, father window id (pop-ups), GL marker. Machine pointers do not fit
// in those words: the one display and GC live in the Nydwindow, GL contexts
// in its side table keyed by window id; the markers say "present" (1) or
// "absent" (0).
#ifndef NYD_UNX_WINDOW_H
#define NYD_UNX_WINDOW_H

#include <cstdint>
#include <unordered_map>

#include "window_value.h"

class Memory;
struct _XDisplay;
struct _XGC;
struct __GLXcontextRec;
union _XEvent;

// Info block words.
constexpr int WINFO_DISPLAY = 0;
constexpr int WINFO_HWND = 1;
constexpr int WINFO_GC = 2;
constexpr int WINFO_FLAGS = 3;
constexpr int WINFO_FATHER = 4;
constexpr int WINFO_GL = 5;
constexpr int WINFO_WORDS = 6;

constexpr int DCLICK_MS = 500;

typedef int (*WINCLOCK)();

class Nydwindow {
 public:
  _XDisplay* display;  // null until startX
  int screen;
  void* visual;  // the default screen's Visual
  int depth;
  _XGC* gc;
  int unused;
  Memory* m;
  int windowkind;  // extroot kind of window values
  int lastpress;   // ms of the last press of button 1 or 2 (any window)

  // The millisecond clock; tests replace it to time double clicks.
  WINCLOCK clock;
  // GLX contexts of WINDOW_GL windows, by X window id.
  std::unordered_map<uint32_t, __GLXcontextRec*> contexts;
  int wheel;           // wheel steps of the current x11Event call
  uint32_t wheelwin;   // window id of the last wheel event
  int wheelx, wheely;  // and its position

  int start(Memory* mem);
  // Opens the display connection once (display name null: DISPLAY). 0 or -1.
  int startX(const char* name);
  static int gettime();
  // Takes the connection off the event loop (the connection stays open).
  void leaveloop();

  // Handles one event already taken from the queue; the wheel steps it
  // carries are summed for the caller to report.
  void handleevent(_XEvent* ev);
  // Reports the summed wheel steps, if any, and clears them.
  void flushwheel();

  // Event methods: 1 when the window has the callback, else 0.
  int click(uint32_t win, int x, int y, int button);
  int dclick(uint32_t win, int x, int y, int button);
  int unclick(uint32_t win, int x, int y, int button);
  int mousemove(uint32_t win, int x, int y);
  int mousewheel(uint32_t win, int steps, int modifiers, int x, int y);
  int keydown(uint32_t win, int code);
  int keyup(uint32_t win, int code);
  int paint(uint32_t win);
  int size(uint32_t win, int w, int h);
  int move(uint32_t win, int x, int y);
  int destroyevent(uint32_t win);
  int closeevent(uint32_t win, int* result);

  // Releases what a live window value holds (GL context, info block, root)
  // once its X window is gone; nothing for a killed one. 0, or the code of
  // the root's removal.
  int forget(uint32_t win);

 private:
  int callback(uint32_t win, int slot, int nargs, const int* args);
};

// Descriptor callback of the display connection, also the event loop's
// pending-events hook: handles every queued event. Always 0.
int x11Event(int fd, void* user, int interest);

// Info block access, each taking the window value (a table or nil).
_XDisplay* _windowGetDisplay(Nydwindow* w, uint32_t win);
unsigned long _windowGetHwnd(uint32_t win);
_XGC* _windowGetPaintDC(Nydwindow* w, uint32_t win);
int _windowGetFlags(uint32_t win);
unsigned long _windowGetFather(uint32_t win);
void _windowSetgl(Nydwindow* w, uint32_t win, __GLXcontextRec* ctx);
void _windowGetgl(Nydwindow* w, uint32_t win, __GLXcontextRec** out);

// Makes and stores the info block of the window value on the stack top
// (GC and display are the Nydwindow's). 0 or -1.
int _windowCreateInfo(Nydwindow* w, uint32_t win, unsigned long hwnd, int flags,
                      unsigned long father);
// Kill function of window roots (keep != 0 leaves the X window alone).
int _windowKill(void* arg, uint32_t win, int keep);
// Position relative to the root, walking up at most 10 windows: 0; else
// -1, -1 as the position, and 1 when the root is farther than that, -1
// when a window on the way is gone.
int windowXY(_XDisplay* d, unsigned long window, unsigned long root, int* x, int* y);
void _windowReleaseGL(Nydwindow* w, uint32_t win);
// Makes ctx current on the X window hwnd (None and null: no context) and
// notes it. Every change of the current context goes through here, so that
// the GL natives read the note instead of asking GLX, which costs a system
// call. False when GLX refuses (its current context then stays).
bool _windowMakeCurrent(Nydwindow* w, unsigned long hwnd, __GLXcontextRec* ctx);
// The current context as noted by _windowMakeCurrent, null when none.
__GLXcontextRec* _windowCurrentGL();
// Whether ctx is the context of one of w's windows.
bool _windowOwnsGL(Nydwindow* w, __GLXcontextRec* ctx);

// Registers the natives table with w as context (window_natives.cpp).
int windowaddnatives(Nydwindow* w);

int nydwindowInit(void* arg, Memory* m, void** obj);
void nydwindowRelease(void* obj);

#endif
