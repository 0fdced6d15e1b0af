// A capture driver for the camera tests: built as avicap32.dll, put beside
// the program under test and chosen with WINEDLLOVERRIDES=avicap32=n,b
// (wine's own avicap32 finds no driver). It never ships with nydwin.
//
// One driver, index 0. Its capture window answers the messages that the
// camera library sends; once streaming, a thread calls the video-stream
// callback with 24-bit bottom-up frames at the requested rate. Frame n, at
// image position (x, y) from the top left, holds blue n & 255, green
// (16 y + 8) & 255, red (16 x + 4) & 255; every row is padded to 4 bytes with
// 0xEE bytes, as in any DIB, so that a reader that ignores the padding skews.
#include <windows.h>
#include <vfw.h>

#include <cstring>

namespace {

const char* const FAKENAME = "Nydel test camera";
const char* const FAKEVERSION = "Version 1.0";
const char* const CLASSNAME = "NydelFakeCapture";
constexpr LONG MAXSIDE = 4096;

// Per-window driver state, owned by its capture window. It is created in capCreateCaptureWindowA
// and deleted on WM_NCDESTROY. Thread and stopevent are set or null together. While thread is set,
// changes to format, sequence setup and callback are refused, so the stream thread reads them
// unlocked.
struct Capture {
  HWND hwnd = nullptr;
  bool connected = false;
  CAPTUREPARMS parms{};
  BITMAPINFOHEADER format{};
  CAPVIDEOCALLBACK stream = nullptr;
  HANDLE thread = nullptr;
  HANDLE stopevent = nullptr;
};

HINSTANCE module;

// A new window starts with a 16 by 12, 24-bit uncompressed format and 66667 microseconds per
// frame, which streamthread turns into a 66 ms period.
void defaults(Capture* c) {
  c->parms.dwRequestMicroSecPerFrame = 66667;
  c->parms.fYield = TRUE;
  c->parms.wNumVideoRequested = 2;
  c->parms.AVStreamMaster = AVSTREAMMASTER_NONE;
  c->format.biSize = sizeof(BITMAPINFOHEADER);
  c->format.biWidth = 16;
  c->format.biHeight = 12;
  c->format.biPlanes = 1;
  c->format.biBitCount = 24;
  c->format.biCompression = BI_RGB;
}

// Bytes per row are three per pixel, rounded up to a multiple of four. A width of 5 gives 15,
// which rounds to 16.
LONGLONG stride(const BITMAPINFOHEADER& f) { return (static_cast<LONGLONG>(f.biWidth) * 3 + 3) & ~3LL; }

// Writes frame n into p, which must hold stride(f) times biHeight bytes. Memory row 0 is the
// bottom image row: with height 12 it has y = 11, so green is 184.
void fill(unsigned char* p, const BITMAPINFOHEADER& f, unsigned n) {
  LONGLONG s = stride(f);
  LONG w = f.biWidth, h = f.biHeight;
  for (LONG row = 0; row < h; row++) {
    unsigned char* d = p + row * s;
    LONG y = h - 1 - row;  // rows are stored bottom-up
    for (LONG x = 0; x < w; x++, d += 3) {
      d[0] = static_cast<unsigned char>(n);
      d[1] = static_cast<unsigned char>(16 * y + 8);
      d[2] = static_cast<unsigned char>(16 * x + 4);
    }
    // For width 5 this writes one 0xEE byte, at offset 15 of the row.
    for (LONGLONG i = static_cast<LONGLONG>(w) * 3; i < s; i++, d++) *d = 0xEE;
  }
}

// The format is copied once, and one buffer of stride times height bytes is reused for every
// frame. The first wait has timeout 0, so frame 0 goes out at once. The stop event ends the loop,
// and a failed allocation means the loop never runs. The callback is called synchronously, so the
// buffer is refilled only after it returns.
DWORD WINAPI streamthread(LPVOID arg) {
  Capture* c = static_cast<Capture*>(arg);
  BITMAPINFOHEADER f = c->format;
  DWORD bytes = static_cast<DWORD>(stride(f) * f.biHeight);
  unsigned char* frame = static_cast<unsigned char*>(HeapAlloc(GetProcessHeap(), 0, bytes));
  // 66667 microseconds gives 66 ms, and any request under 1000 becomes 1.
  DWORD period = c->parms.dwRequestMicroSecPerFrame / 1000;
  if (period < 1) period = 1;
  for (unsigned n = 0; frame && WaitForSingleObject(c->stopevent, n ? period : 0) == WAIT_TIMEOUT; n++) {
    fill(frame, f, n);
    VIDEOHDR vh{};
    vh.lpData = frame;
    vh.dwBufferLength = bytes;
    vh.dwBytesUsed = bytes;
    // This counts periods, not elapsed time: frame 3 at 66 ms reports 198.
    vh.dwTimeCaptured = n * period;
    vh.dwFlags = VHDR_DONE | VHDR_KEYFRAME;
    if (c->stream) c->stream(c->hwnd, &vh);
  }
  if (frame) HeapFree(GetProcessHeap(), 0, frame);
  return 0;
}

// Ends the stream: no callback runs once this returns.
void stopstream(Capture* c) {
  // With no stream running this returns at once, so a stop on destroy after an earlier stop does
  // nothing. The wait lets a callback in progress finish before the handles close.
  if (!c->thread) return;
  SetEvent(c->stopevent);
  WaitForSingleObject(c->thread, INFINITE);
  CloseHandle(c->thread);
  CloseHandle(c->stopevent);
  c->thread = nullptr;
  c->stopevent = nullptr;
}

// Refused when unconnected or already streaming. The event is manual-reset, so once set it ends
// every later wait in the loop. A failed thread creation closes the event, which keeps thread and
// stopevent null together.
BOOL startstream(Capture* c) {
  if (!c->connected || c->thread) return FALSE;
  c->stopevent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  if (!c->stopevent) return FALSE;
  c->thread = CreateThread(nullptr, 0, streamthread, c, 0, nullptr);
  if (!c->thread) {
    CloseHandle(c->stopevent);
    c->stopevent = nullptr;
    return FALSE;
  }
  return TRUE;
}

// Copies a caller's structure in or out, never past either size.
void copyin(void* dst, size_t dstsize, LPARAM src, WPARAM srcsize) {
  // Src is the caller's address carried in an LPARAM. If the caller's structure is smaller, the
  // rest of dst keeps its earlier values.
  memcpy(dst, reinterpret_cast<void*>(src), srcsize < dstsize ? srcsize : dstsize);
}

// Connect, disconnect, start and stop are answered in any state; every other message gets FALSE
// until connected. Only index 0 connects. Disconnect stops the stream before dropping the
// callback.
LRESULT answer(Capture* c, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_CAP_DRIVER_CONNECT:
      if (wp != 0) return FALSE;
      c->connected = true;
      return TRUE;
    case WM_CAP_DRIVER_DISCONNECT:
      stopstream(c);
      c->stream = nullptr;
      c->connected = false;
      return TRUE;
    case WM_CAP_SEQUENCE_NOFILE:
      return startstream(c);
    case WM_CAP_STOP:
    case WM_CAP_ABORT:
      stopstream(c);
      return TRUE;
    default:
      break;
  }
  if (!c->connected) return FALSE;
  switch (msg) {
    case WM_CAP_DRIVER_GET_CAPS: {
      if (!lp) return FALSE;
      CAPDRIVERCAPS caps{};
      caps.fCaptureInitialized = TRUE;
      // Every field but fCaptureInitialized is zero.
      memcpy(reinterpret_cast<void*>(lp), &caps, wp < sizeof caps ? wp : sizeof caps);
      return TRUE;
    }
    case WM_CAP_SET_PREVIEWRATE:
      return TRUE;
    case WM_CAP_GET_SEQUENCE_SETUP:
      if (!lp) return FALSE;
      memcpy(reinterpret_cast<void*>(lp), &c->parms, wp < sizeof c->parms ? wp : sizeof c->parms);
      return TRUE;
    case WM_CAP_SET_SEQUENCE_SETUP:
      if (!lp || c->thread) return FALSE;
      copyin(&c->parms, sizeof c->parms, lp, wp);
      return TRUE;
    case WM_CAP_GET_VIDEOFORMAT: {
      // A null buffer asks for the size. Otherwise the result is the number of bytes copied.
      if (!lp) return sizeof c->format;
      size_t n = wp < sizeof c->format ? wp : sizeof c->format;
      memcpy(reinterpret_cast<void*>(lp), &c->format, n);
      return static_cast<LRESULT>(n);
    }
    case WM_CAP_SET_VIDEOFORMAT: {
      BITMAPINFOHEADER f{};
      // A shorter structure is refused rather than padded.
      if (!lp || wp < sizeof f || c->thread) return FALSE;
      copyin(&f, sizeof f, lp, wp);
      // Only positive heights are taken, so frames are always bottom-up. biSizeImage is recomputed
      // whatever the caller sent: 5 by 2 gives 32.
      if (f.biBitCount != 24 || f.biCompression != BI_RGB || f.biWidth < 1 || f.biWidth > MAXSIDE ||
          f.biHeight < 1 || f.biHeight > MAXSIDE)
        return FALSE;
      f.biSizeImage = static_cast<DWORD>(stride(f) * f.biHeight);
      c->format = f;
      return TRUE;
    }
    case WM_CAP_SET_CALLBACK_VIDEOSTREAM:
      if (c->thread) return FALSE;
      // A null lp clears the callback; frames are then made but passed to nothing.
      c->stream = reinterpret_cast<CAPVIDEOCALLBACK>(lp);
      return TRUE;
    case WM_CAP_SET_CALLBACK_ERRORA:
      return TRUE;
    default:
      return FALSE;
  }
}

// The Capture pointer sits at offset 0 of the window's extra bytes. Messages within 200 of
// WM_CAP_START go to answer and not to DefWindowProcA. On WM_NCDESTROY the slot is cleared before
// the delete, so later messages find null.
LRESULT CALLBACK capwndproc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  Capture* c = reinterpret_cast<Capture*>(GetWindowLongPtrA(hwnd, 0));
  if (c && msg >= WM_CAP_START && msg < WM_CAP_START + 200) return answer(c, msg, wp, lp);
  if (c && msg == WM_NCDESTROY) {
    stopstream(c);
    SetWindowLongPtrA(hwnd, 0, 0);
    delete c;
  }
  return DefWindowProcA(hwnd, msg, wp, lp);
}

}  // namespace

extern "C" {

// The Capture is attached only after CreateWindowExA returns, so messages sent during creation
// find none and take the default path.
__declspec(dllexport) HWND WINAPI capCreateCaptureWindowA(LPCSTR name, DWORD style, int x, int y, int w, int h,
                                                           HWND parent, int id) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = capwndproc;
  wc.cbWndExtra = sizeof(void*);
  wc.hInstance = module;
  wc.lpszClassName = CLASSNAME;
  RegisterClassA(&wc);  // fails harmlessly once registered
  HWND hwnd = CreateWindowExA(0, CLASSNAME, name, style, x, y, w, h, parent,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), module, nullptr);
  if (!hwnd) return nullptr;
  Capture* c = new Capture();
  c->hwnd = hwnd;
  defaults(c);
  SetWindowLongPtrA(hwnd, 0, reinterpret_cast<LONG_PTR>(c));
  return hwnd;
}

// Lstrcpyn truncates each text to the caller's size, ending it with a zero.
__declspec(dllexport) BOOL WINAPI capGetDriverDescriptionA(UINT index, LPSTR name, int namesize, LPSTR version,
                                                           int versionsize) {
  if (index != 0) return FALSE;
  if (name && namesize > 0) lstrcpynA(name, FAKENAME, namesize);
  if (version && versionsize > 0) lstrcpynA(version, FAKEVERSION, versionsize);
  return TRUE;
}

// The module handle is kept for the window class and CreateWindowExA.
BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) module = instance;
  return TRUE;
}

}  // extern "C"
