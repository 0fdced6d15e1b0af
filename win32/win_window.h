// Win32 windows: the window library's object on nydwin, the window info
// block, the window procedure and the translation of virtual keys into the
// key codes that programs see on the X11 builds.
//
// The info block (slot 0 of the window value) is a raw block of five
// machine words, each PNTSLOTS value words wide: the window handle, the
// paint device context (during a paint callback), the window style, the GL
// device context and the WGL context. An extroot key is 32 bits: a window
// handle is kept there cut to its low 32 bits, which is all of it that
// Windows uses, and read back sign-extended.
#ifndef NYD_WIN_WINDOW_H
#define NYD_WIN_WINDOW_H

#include <windows.h>

#include <cstdint>
#include <unordered_set>

#include "window_value.h"

class Memory;

// Info block machine words.
constexpr int WINFO_HWND = 0;
constexpr int WINFO_PAINTDC = 1;
constexpr int WINFO_STYLE = 2;
constexpr int WINFO_GLDC = 3;
constexpr int WINFO_GLRC = 4;
constexpr int WINFO_WORDS = 5;

// The 4 extra bytes of a window of "WindowClass": 1 once a paint callback
// has drawn it.
constexpr int WEXTRA_PAINTED = 0;

constexpr int REMEMBERED_CHARS = 32;
constexpr int VK_KEYSYMS = 160;

class Nydwindow {
 public:
  int chars[REMEMBERED_CHARS];  // characters of keys still down, oldest first
  int scans[REMEMBERED_CHARS];  // their scan codes
  int nchars;
  Memory* m;
  HINSTANCE instance;
  HCURSOR defaultcursor;  // the system arrow
  int windowkind;         // extroot kind of window values
  // WGL contexts of live windows (the feedback buffers ask for them).
  std::unordered_set<HGLRC> contexts;

  int start(HINSTANCE inst, Memory* mem);

  // The character remembered for a key down under scan, replacing one of
  // the same scan code; the oldest goes when 32 are held.
  void pushchar(int c, int scan);
  // The character of scan, forgotten; 0 when there is none.
  int popchar(int scan);

  // Event methods: 1 when the window has the callback, else 0.
  int paint(uint32_t win);
  // Runs the destroy callback, if any, then releases the window.
  int destroyevent(uint32_t win);

  // Releases what a live window value holds (WGL context and its device
  // context, info block, root) once its Win32 window is gone or going;
  // nothing for a killed one. 0, or the code of the root's removal.
  int forget(uint32_t win);
};

// Extroot key of a window handle, and back.
inline uint32_t hwndkey(HWND h) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(h)); }
inline HWND keyhwnd(uint32_t key) {
  return reinterpret_cast<HWND>(static_cast<intptr_t>(static_cast<int32_t>(key)));
}

// Info block access, each taking the window value (a table or nil); 0 or
// null for nil or a killed window.
HWND _windowGetHwnd(uint32_t win);
HDC _windowGetPaintDC(uint32_t win);
void _windowSetPaintDC(uint32_t win, HDC dc);
DWORD _windowGetFlags(uint32_t win);
void _windowSetgl(uint32_t win, HDC dc, HGLRC rc);
void _windowGetgl(uint32_t win, HDC* dc, HGLRC* rc);

// Makes and stores the info block of the window value on the stack top;
// logs "create window". 0 or -1.
int _windowCreateInfo(Nydwindow* w, uint32_t win, HWND hwnd, HDC paintdc, DWORD style);
// Kill function of window roots (keep != 0 leaves the Win32 window alone).
int _windowKill(void* arg, uint32_t win, int keep);
// A pixel format and a WGL context for the window, made current; the
// multitexture entry points are then resolved.
void _windowInitGL(Memory* m, uint32_t win);
void _windowReleaseGL(uint32_t win);
// Full-screen mode is not switched: -3.
int _windowSetFullscreen(Nydwindow* w, HWND hwnd, int width, int height);
void _windowSetPlacement(HWND hwnd, DWORD style, BOOL menu, uint32_t x, uint32_t y, uint32_t width,
                         uint32_t height);

// The X11 keysym of a virtual key (its low 16 bits), 0 when it has none.
int vkToKeysym(unsigned vk);
LRESULT CALLBACK windowWndProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);
void windowRegisterClass(HINSTANCE instance, HCURSOR cursor);

// Registers the natives table with w as context.
int windowaddnatives(Nydwindow* w);

int nydwindowInit(void* arg, Memory* m, void** obj);
void nydwindowRelease(void* obj);

#endif
