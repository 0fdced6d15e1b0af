// Video capture on Windows: the camera library (natives camList, camStart,
// camStop) over the capture windows of avicap32.
//
// The driver calls camFrameCB on its capture thread; that thread touches
// only the capture's C++ record (never the collected heap): it copies the
// frame and posts the camera message to the hidden notification window. The
// main thread then fills the bitmap and runs the language callback.
//
// The records belong to the Camera. The message carries the capture
// window's handle and the record's serial number, so a message still queued
// after its capture stopped finds nothing.
#ifndef NYD_WIN_CAMERA_H
#define NYD_WIN_CAMERA_H

#include <windows.h>
#include <vfw.h>

#include <atomic>
#include <cstddef>
#include <cstdint>

class Memory;
class Camera;

// The state of one running capture.
struct CamCapture {
  Camera* cam = nullptr;
  HWND hwnd = nullptr;  // the capture window
  CAPDRIVERCAPS caps{};
  CAPTUREPARMS parms{};
  BITMAPINFOHEADER readformat{};  // as the driver gave it
  BITMAPINFOHEADER workformat{};
  BITMAPINFOHEADER wanted{};  // the bitmap's size, 24-bit RGB
  void* codec = nullptr;      // stays null
  std::atomic<int> streaming{0};
  // Set by the capture thread when it has copied a frame, cleared by the
  // main thread once it has read it: the buffer's only handshake.
  std::atomic<int> pending{0};
  unsigned char* frame = nullptr;  // from malloc
  size_t framelen = 0;
  size_t framecap = 0;
  HWND target = nullptr;  // the hidden notification window
  int msg = 0;
  uint32_t serial = 0;
  CamCapture* next = nullptr;
};

// The library object, the context of the camera natives.
class Camera {
 public:
  int msg = 0;  // the camera message (1028 in the usual order)
  Memory* m = nullptr;
  int camkind = 0;  // extroot kind of Cam values
  CamCapture* captures = nullptr;  // the running ones, newest first
  uint32_t nextserial = 1;

  Camera() = default;
  ~Camera();  // closes the captures still running
  Camera(const Camera&) = delete;
  Camera& operator=(const Camera&) = delete;

  // Takes an extroot kind and the camera message, registers the natives;
  // 0 or an error code.
  int init(Memory* mem);

  // A new record in the list, or null.
  CamCapture* add();
  // The running record of a capture window and serial, or null.
  CamCapture* find(HWND hwnd, uint32_t serial) const;
  CamCapture* find(HWND hwnd) const;
  // Ends the capture, unlinks the record and frees it.
  void close(CamCapture* rec);
};

// A Cam value: [capture window handle in a raw block, or nil once stopped;
// the target Bitmap; the frame callback].
constexpr int CAM_CAPTURE = 0;
constexpr int CAM_BITMAP = 1;
constexpr int CAM_CALLBACK = 2;

int camInit(void* arg, Memory* m, void** obj);
void camRelease(void* obj);

// Opens the capture into rec: 0, or the failed step's negative code.
int _camOpen(Memory* m, CamCapture* rec, int width, int height, int driver, int period);
// Ends streaming, disconnects the driver, destroys the window, frees the
// frame buffer.
void _camClose(CamCapture* rec);
// The kill function of Cam values, also what camStop does.
int _camKill(void* camera, uint32_t value, int flag);
LRESULT CALLBACK camFrameCB(HWND hwnd, LPVIDEOHDR header);
LRESULT CALLBACK camErrorCB(HWND hwnd, int id, LPCSTR text);
// The hidden window's handler of the camera message (wParam the capture
// window, lParam the serial).
int camEvent(void* camera, int msg, uintptr_t wparam, intptr_t lparam);

#endif
