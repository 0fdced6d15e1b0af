// Bitmaps on Windows: the pixels move once into a DIB section, which GDI
// copies to windows and draws GDI text into; the bitmap engine keeps
// working on the same pixels through `bits` and `pitch`.
#include <windows.h>

#include <cstdlib>
#include <cstring>

#include "win_bitmap.h"

namespace {

// The section owns the pixels: deleting it frees them.
void deletedib(void* image) { DeleteObject(static_cast<HBITMAP>(image)); }

}  // namespace

int Nydbitmap::requireDib() {
  if (image) return 0;
  if (failed() || width < 1 || height < 1) return -1;
  BITMAPINFO info;
  memset(&info, 0, sizeof info);
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // rows top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* dibbits = nullptr;
  HBITMAP dib = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &dibbits, nullptr, 0);
  // Without a section the pixels stay in their own buffer.
  if (!dib) return -1;
  DIBSECTION ds;
  if (!dibbits || GetObjectA(dib, sizeof ds, &ds) != sizeof ds || ds.dsBm.bmWidthBytes < 4 * width) {
    DeleteObject(dib);
    return -1;
  }
  int dibpitch = ds.dsBm.bmWidthBytes;
  unsigned char* d = static_cast<unsigned char*>(dibbits);
  for (int y = 0; y < height; y++) memcpy(d + (size_t)y * dibpitch, row(y), 4 * (size_t)width);
  free(bits);
  bits = d;
  pitch = dibpitch;
  image = dib;
  destroyimage = deletedib;
  return 0;
}

// window: the device context to copy to.
void Nydbitmap::blit(uintptr_t window, int x, int y, int sx, int sy, int w, int h) {
  HDC target = reinterpret_cast<HDC>(window);
  if (!target || requireDib()) return;
  HDC mem = CreateCompatibleDC(target);
  if (!mem) return;
  HGDIOBJ old = SelectObject(mem, static_cast<HBITMAP>(image));
  // GDI clips the rectangle to the section and to the window.
  BitBlt(target, x, y, w, h, mem, sx, sy, SRCCOPY);
  SelectObject(mem, old);
  DeleteDC(mem);
}
