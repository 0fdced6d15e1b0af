// The driver side of a capture: opening and closing the capture window, and
// the frame callback on the driver's capture thread.
#include <cstdlib>
#include <cstring>

#include "memory.h"
#include "terminal.h"
#include "win_camera.h"

namespace {

// Capture window messages reach only a live window.
LRESULT capsend(CamCapture* rec, UINT msg, WPARAM wp, LPARAM lp) {
  if (!rec->hwnd || !IsWindow(rec->hwnd)) return 0;
  return SendMessageA(rec->hwnd, msg, wp, lp);
}

template <class T>
LPARAM addr(T* p) {
  return reinterpret_cast<LPARAM>(p);
}

void setupsequence(CAPTUREPARMS& p, DWORD usperframe) {
  p.dwRequestMicroSecPerFrame = usperframe;
  p.fMakeUserHitOKToCapture = FALSE;
  p.wPercentDropForError = 0;
  p.fYield = TRUE;  // a background capture thread
  p.dwIndexSize = 0;
  p.wChunkGranularity = 0;
  p.fUsingDOSMemory = TRUE;
  p.wNumVideoRequested = 10;
  p.fCaptureAudio = FALSE;
  p.wNumAudioRequested = 0;
  p.vKeyAbort = 0;
  p.fAbortLeftMouse = FALSE;
  p.fAbortRightMouse = FALSE;
  p.fLimitEnabled = FALSE;
  p.fMCIControl = FALSE;
  p.fStepCaptureAt2x = TRUE;
  p.wStepCaptureAverageFrames = 5;
  p.dwAudioBufferSize = 0;
  p.fDisableWriteCache = FALSE;
  p.AVStreamMaster = AVSTREAMMASTER_NONE;
}

}  // namespace

int _camOpen(Memory* m, CamCapture* rec, int width, int height, int driver, int period) {
  rec->hwnd = capCreateCaptureWindowA("Video capture", 0, 0, 0, width, height, nullptr, 0);
  if (!rec->hwnd) return -1;
  SetWindowLongPtrA(rec->hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(rec));
  if (!capsend(rec, WM_CAP_DRIVER_CONNECT, static_cast<WPARAM>(driver), 0)) return -2;
  if (!capsend(rec, WM_CAP_DRIVER_GET_CAPS, sizeof rec->caps, addr(&rec->caps))) return -3;
  capsend(rec, WM_CAP_SET_PREVIEWRATE, static_cast<WPARAM>(period), 0);
  capsend(rec, WM_CAP_GET_SEQUENCE_SETUP, sizeof rec->parms, addr(&rec->parms));
  // A period below 0 counts as 0; the product in 64 bits, kept in a DWORD.
  int64_t us = period > 0 ? static_cast<int64_t>(period) * 1000 : 0;
  if (us > 0xFFFFFFFFLL) us = 0xFFFFFFFFLL;
  setupsequence(rec->parms, static_cast<DWORD>(us));
  m->term->printf(1, "camFrame : %d\n", static_cast<int>(rec->parms.dwRequestMicroSecPerFrame));
  if (!capsend(rec, WM_CAP_SET_SEQUENCE_SETUP, sizeof rec->parms, addr(&rec->parms))) return -4;
  capsend(rec, WM_CAP_GET_VIDEOFORMAT, sizeof rec->readformat, addr(&rec->readformat));
  rec->wanted.biSize = sizeof rec->wanted;
  rec->wanted.biWidth = width;
  rec->wanted.biHeight = height;
  rec->wanted.biPlanes = 1;
  rec->wanted.biBitCount = 24;
  rec->wanted.biCompression = BI_RGB;
  // A refused format shows later: its frames do not fit the bitmap.
  capsend(rec, WM_CAP_SET_VIDEOFORMAT, sizeof rec->wanted, addr(&rec->wanted));
  if (!capsend(rec, WM_CAP_SET_CALLBACK_VIDEOSTREAM, 0, reinterpret_cast<LPARAM>(camFrameCB))) return -5;
  if (!capsend(rec, WM_CAP_SET_CALLBACK_ERRORA, 0, reinterpret_cast<LPARAM>(camErrorCB))) return -6;
  rec->streaming.store(1);
  if (!capsend(rec, WM_CAP_SEQUENCE_NOFILE, 0, 0)) {
    rec->streaming.store(0);
    return -9;
  }
  return 0;
}

// The stream ends and the driver lets go of the window before anything is
// freed: no frame callback runs once the disconnect has returned.
void _camClose(CamCapture* rec) {
  rec->streaming.store(0);
  if (rec->hwnd) {
    capsend(rec, WM_CAP_STOP, 0, 0);
    capsend(rec, WM_CAP_SET_CALLBACK_VIDEOSTREAM, 0, 0);
    capsend(rec, WM_CAP_SET_CALLBACK_ERRORA, 0, 0);
    capsend(rec, WM_CAP_DRIVER_DISCONNECT, 0, 0);
    if (IsWindow(rec->hwnd)) {
      SetWindowLongPtrA(rec->hwnd, GWLP_USERDATA, 0);
      DestroyWindow(rec->hwnd);
    }
  }
  free(rec->frame);
  rec->frame = nullptr;
  rec->framelen = rec->framecap = 0;
}

// On the capture thread: only the record, never the heap.
LRESULT CALLBACK camFrameCB(HWND hwnd, LPVIDEOHDR header) {
  CamCapture* rec = reinterpret_cast<CamCapture*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  if (!rec || !header || !header->lpData || !rec->streaming.load()) return 1;
  int clear = 0;
  // A frame still pending: this one is dropped.
  if (!rec->pending.compare_exchange_strong(clear, 1, std::memory_order_acq_rel)) return 1;
  size_t n = header->dwBufferLength;
  if (rec->framecap < n) {
    free(rec->frame);
    rec->frame = static_cast<unsigned char*>(malloc(n));
    rec->framecap = rec->frame ? n : 0;
  }
  if (!rec->frame) {
    rec->framelen = 0;
    rec->pending.store(0, std::memory_order_release);
    return 1;
  }
  memcpy(rec->frame, header->lpData, n);
  rec->framelen = n;
  // A message that cannot be posted would leave the flag set for ever.
  if (!PostMessageA(rec->target, static_cast<UINT>(rec->msg), reinterpret_cast<WPARAM>(hwnd),
                    static_cast<LPARAM>(rec->serial)))
    rec->pending.store(0, std::memory_order_release);
  return 1;
}

LRESULT CALLBACK camErrorCB(HWND, int, LPCSTR) { return 1; }
