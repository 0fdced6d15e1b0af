// The window value every build shares: a 13-slot table, slot 0 the
// platform's info block (nil once the window is killed), slots 1-12 the
// language callbacks; the creation flags; the callback setters and the
// natives table `windowname`, whose platform natives each build supplies.
#ifndef NYD_WINDOW_VALUE_H
#define NYD_WINDOW_VALUE_H

#include <cstdint>

#include "compiler.h"

class Memory;

// Window value slots.
constexpr int WIN_INFO = 0;
constexpr int WIN_CBCLICK = 1;
constexpr int WIN_CBUNCLICK = 2;
constexpr int WIN_CBMOUSEMOVE = 3;
constexpr int WIN_CBPAINT = 4;
constexpr int WIN_CBMOVE = 5;
constexpr int WIN_CBSIZE = 6;
constexpr int WIN_CBDESTROY = 7;
constexpr int WIN_CBCLOSE = 8;
constexpr int WIN_CBKEYDOWN = 9;
constexpr int WIN_CBKEYUP = 10;
constexpr int WIN_CBWHEEL = 11;
constexpr int WIN_CBDCLICK = 12;
constexpr int WIN_SLOTS = 13;

// Creation flags.
constexpr int WINDOW_RESIZE_FLAG = 1;
constexpr int WINDOW_NOMENU_FLAG = 2;
constexpr int CHILD_BORDER_FLAG = 4;
constexpr int WINDOW_FULLSCREEN_FLAG = 4;
constexpr int WINDOW_GL_FLAG = 8;

// A window's inside is 1 to 32767 pixels a side on every build: X11 refuses
// 0 and keeps sides in 16 bits (a negative one would come out near 65536),
// and 32767 keeps a window's far edge within its signed coordinates. A
// size outside is refused before the display or the system sees it.
constexpr int WINDOW_SIDE_MAX = 32767;
inline bool windowsideok(int side) { return side >= 1 && side <= WINDOW_SIDE_MAX; }
inline bool windowsizeok(int width, int height) { return windowsideok(width) && windowsideok(height); }

// The natives that differ by platform. `fullscreen` adds the constant
// WINDOW_FULLSCREEN after screenSize (nydwin's table of 75 entries; 74
// without it).
struct WindowNatives {
  NATIVE create, createPopup, createChild, destroy;
  NATIVE width, height, setPlacement, x, y;
  NATIVE show, hide, focus, setName;
  NATIVE keyboardState, mousePosition, screenSize;
  NATIVE cursorSize, cursorCreate, cursorSet, cursorDestroy, cursorShow;
  bool fullscreen;
};

// Registers `windowname` with context as the natives' context. The callback
// setters reach the Memory through windowmemory(context).
int windowaddtable(Memory* m, void* context, const WindowNatives& n);
// The platform's: the Memory of the window library's object.
Memory* windowmemory(void* context);
// The platform's: a paint callback was just set on the window value win
// (live or killed). nydwin shows a window, and handles its first paint,
// before the program can set a callback, so it asks for a paint here of a
// window that no paint callback has drawn yet; the X11 builds' first
// Expose comes later, and they do nothing.
void windowpaintset(uint32_t win);

// Runs the callback of slot with (window, args...) when the window has one:
// 1 then (whatever the run gave), else 0. The stack is left as found.
// result, when given, gets the run's int answer (0 when there is no
// callback or the run failed).
int windowcallback(Memory* m, uint32_t win, int slot, int nargs, const int* args, int* result = nullptr);
// The close callback (window): 1 when there is one, with its int answer in
// *result (0 when the run failed); else 0 and *result 0.
int windowclosecallback(Memory* m, uint32_t win, int* result);

// A failing native still leaves one result in place of its arguments (the
// interpreter checks the stack before the code): nil, down to depth; k.
int windowfail(Memory* m, int depth, int k);
// Pushes the tuple [a b]: 0, or the failure of windowfail.
int windowpushpair(Memory* m, int a, int b);

#endif
