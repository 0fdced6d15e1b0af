// GDI fonts: made with CreateFontA, measured on the screen's device
// context and drawn with TextOut into the bitmap's DIB section.
#include <windows.h>

#include "font_host.h"
#include "win_bitmap.h"

namespace {

// 0xRRGGBB to a COLORREF (0x00BBGGRR).
COLORREF colorref(int c) { return RGB((c >> 16) & 255, (c >> 8) & 255, c & 255); }

// The screen's device context with the font selected; given back by the
// destructor with the old font in place.
class ScreenFont {
 public:
  HDC dc;
  explicit ScreenFont(void* font) : dc(GetDC(nullptr)), old(nullptr) {
    if (dc) old = SelectObject(dc, static_cast<HFONT>(font));
  }
  ~ScreenFont() {
    if (!dc) return;
    if (old) SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
  }
  ScreenFont(const ScreenFont&) = delete;
  ScreenFont& operator=(const ScreenFont&) = delete;

 private:
  HGDIOBJ old;
};

int metric(void* font, LONG TEXTMETRICA::*field) {
  ScreenFont s(font);
  TEXTMETRICA tm;
  if (!s.dc || !GetTextMetricsA(s.dc, &tm)) return 0;
  return static_cast<int>(tm.*field);
}

}  // namespace

void* fonthost_create(const char* face, int size, int flags) {
  if (flags & FONTFLAG_PIXEL) {
    HDC dc = GetDC(nullptr);
    size = MulDiv(size, dc ? GetDeviceCaps(dc, LOGPIXELSY) : 96, 72);
    if (dc) ReleaseDC(nullptr, dc);
  }
  HFONT f = CreateFontA(size, 0, 0, 0, (flags & FONTFLAG_BOLD) ? 700 : 0, (flags & FONTFLAG_ITALIC) ? 1 : 0,
                        (flags & FONTFLAG_UNDERLINE) ? 1 : 0, (flags & FONTFLAG_STRIKED) ? 1 : 0, DEFAULT_CHARSET, 0,
                        0, 0, 0, face);
  return f;
}

void fonthost_delete(void* handle) { DeleteObject(static_cast<HFONT>(handle)); }

int fonthost_height(void* handle) { return metric(handle, &TEXTMETRICA::tmHeight); }

int fonthost_width(void* handle) { return metric(handle, &TEXTMETRICA::tmAveCharWidth); }

unsigned fonthost_extent(void* handle, int utf16, const char* text, int len) {
  if (len <= 0) return 0;
  ScreenFont s(handle);
  if (!s.dc) return 0;
  DWORD e = utf16 ? GetTabbedTextExtentW(s.dc, reinterpret_cast<const WCHAR*>(text), len / 2, 0, nullptr)
                  : GetTabbedTextExtentA(s.dc, text, len, 0, nullptr);
  return static_cast<unsigned>(e);
}

void fonthost_draw(Nydbitmap* b, void* handle, int utf16, int x, int y, int align, const char* text, int len,
                   int colour, int background) {
  // Without its DIB section the bitmap cannot be drawn on by GDI.
  if (b->requireDib() || len <= 0) return;
  HDC dc = CreateCompatibleDC(nullptr);
  if (!dc) return;
  HGDIOBJ oldbmp = SelectObject(dc, static_cast<HBITMAP>(b->image));
  if (background < 0) {
    SetBkMode(dc, TRANSPARENT);
  } else {
    SetBkMode(dc, OPAQUE);
    SetBkColor(dc, colorref(background));
  }
  SetTextColor(dc, colorref(colour));
  HGDIOBJ oldfont = SelectObject(dc, static_cast<HFONT>(handle));
  UINT h = (align & 3) == 1 ? TA_RIGHT : (align & 3) == 2 ? TA_CENTER : TA_LEFT;
  UINT v = (align & 12) == 4 ? TA_BOTTOM : (align & 12) == 8 ? TA_BASELINE : TA_TOP;
  SetTextAlign(dc, h | v);
  if (utf16)
    TextOutW(dc, x, y, reinterpret_cast<const WCHAR*>(text), len / 2);
  else
    TextOutA(dc, x, y, text, len);
  // The bits are read directly afterwards: GDI's batch must be done.
  GdiFlush();
  SelectObject(dc, oldfont);
  SelectObject(dc, oldbmp);
  DeleteDC(dc);
}
