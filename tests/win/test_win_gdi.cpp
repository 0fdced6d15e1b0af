// GDI bitmaps, fonts and the clipboard of the Windows build: the pixels
// moved into a DIB section, copies to a window read back from it, GDI text
// drawn into bitmaps (wine substitutes fonts: measures and ink are tested,
// not glyphs) and CF_TEXT round trips.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>

#include "bitmap_display.h"
#include "bitmap_helpers.h"
#include "font_host.h"
#include "native_fixture.h"
#include "win_font.h"

namespace {

constexpr int WHITE = 0xFFFFFF;

// A shown pop-up window of 64 x 64 pixels at (0, 0) and its device context.
class GdiWindow {
 public:
  // A null handle here means the window or its device context could not be made; each test that
  // draws asserts that dc is not null before use.
  HWND hwnd = nullptr;
  HDC dc = nullptr;
  GdiWindow() {
    // The class is registered once per process through this static flag, so every later GdiWindow
    // reuses it by name.
    static bool registered = false;
    HINSTANCE inst = GetModuleHandleA(nullptr);
    if (!registered) {
      WNDCLASSA wc;
      memset(&wc, 0, sizeof wc);
      wc.lpfnWndProc = DefWindowProcA;
      wc.hInstance = inst;
      wc.lpszClassName = "NydGdiTest";
      RegisterClassA(&wc);
      registered = true;
    }
    // WS_POPUP has no frame or caption, so the 64 x 64 client area starts at the screen's (0, 0)
    // and pixel() reads window coordinates directly.
    hwnd = CreateWindowExA(0, "NydGdiTest", "gdi", WS_POPUP | WS_VISIBLE, 0, 0, 64, 64, nullptr, nullptr, inst,
                           nullptr);
    if (hwnd) dc = GetDC(hwnd);
    // The white ground lets a test tell any pixel a copy wrote from one it left alone.
    if (dc) PatBlt(dc, 0, 0, 64, 64, WHITENESS);
  }
  // The device context belongs to the window, so it is released before the window is destroyed.
  ~GdiWindow() {
    if (dc) ReleaseDC(hwnd, dc);
    if (hwnd) DestroyWindow(hwnd);
  }
  // GetPixel's COLORREF keeps red in its low byte; the bytes are reordered to 0xRRGGBB so results
  // compare with WHITE and with colour().
  int pixel(int x, int y) const {
    COLORREF c = GetPixel(dc, x, y);
    return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
  }
};

class GdiBitmap : public BitmapTest {};

TEST_F(GdiBitmap, TheDibSectionTakesOverThePixelsOnce) {
  auto b = make(5, 3, 0x123456);
  set(b.get(), 4, 2, 0xABCDEF, 7);
  unsigned char* old = b->bits;
  // A 0 answer means the pixels were moved into a new section, so bits must now point elsewhere
  // and into that section's memory.
  ASSERT_EQ(0, b->requireDib());
  ASSERT_NE(nullptr, b->image);
  EXPECT_NE(old, b->bits);
  // 5 pixels of 4 bytes make 20 bytes a row, already a multiple of 4, so the row needs no padding.
  EXPECT_EQ(20, b->pitch);
  DIBSECTION ds;
  ASSERT_EQ((int)sizeof ds, GetObjectA(static_cast<HBITMAP>(b->image), sizeof ds, &ds));
  EXPECT_EQ(b->bits, ds.dsBm.bmBits);
  EXPECT_EQ(32, ds.dsBm.bmBitsPixel);
  EXPECT_EQ(0x123456, colour(b.get(), 0, 0));
  EXPECT_EQ(0xABCDEF, colour(b.get(), 4, 2));
  // The alpha byte 7 set before the move survives it, not only the colour.
  EXPECT_EQ(7, alpha(b.get(), 4, 2));
  void* image = b->image;
  unsigned char* bits = b->bits;
  // A second call on a bitmap that already has its section changes neither the image handle nor
  // the pixel pointer.
  EXPECT_EQ(0, b->requireDib());
  EXPECT_EQ(image, b->image);
  EXPECT_EQ(bits, b->bits);
  // The engine keeps drawing on the moved pixels.
  b->drawboxf(1, 1, 2, 1, 0xFF0000);
  EXPECT_EQ(0xFF0000, colour(b.get(), 2, 1));
}

TEST_F(GdiBitmap, AnEmptyBitmapGetsNoSectionAndDrawsNothing) {
  auto b = make(0, 5);
  // A width of 0 gives -1 and no section; the copy that follows must then leave the window white.
  EXPECT_EQ(-1, b->requireDib());
  EXPECT_EQ(nullptr, b->image);
  GdiWindow w;
  ASSERT_NE(nullptr, w.dc);
  b->blit(reinterpret_cast<uintptr_t>(w.dc), 0, 0, 0, 0, 5, 5);
  EXPECT_EQ(WHITE, w.pixel(0, 0));
}

TEST_F(GdiBitmap, OneSectionServesTwoCopiesToAWindow) {
  GdiWindow w;
  ASSERT_NE(nullptr, w.dc);
  auto b = make(8, 8, 0x0000FF);
  uintptr_t dc = reinterpret_cast<uintptr_t>(w.dc);
  b->blit(dc, 10, 20, 0, 0, 8, 8);
  EXPECT_EQ(0x0000FF, w.pixel(10, 20));
  // An 8 x 8 copy at (10, 20) covers x 10..17 and y 20..27; the checks at 18 and 9 prove nothing
  // lands beside it.
  EXPECT_EQ(0x0000FF, w.pixel(17, 27));
  EXPECT_EQ(WHITE, w.pixel(18, 27));
  EXPECT_EQ(WHITE, w.pixel(9, 20));
  void* image = b->image;
  // Drawn into between the copies: the second copy shows it.
  b->drawboxf(0, 0, 2, 2, 0x00FF00);
  b->blit(dc, 10, 20, 0, 0, 8, 8);
  // The same section handle after new drawing shows the section is kept and read again, not
  // rebuilt for each copy.
  EXPECT_EQ(image, b->image);
  EXPECT_EQ(0x00FF00, w.pixel(11, 21));
  // drawboxf(0, 0, 2, 2) covers source (0..1, 0..1), landing at (10..11, 20..21); source (2, 2) at
  // (12, 22) keeps its blue.
  EXPECT_EQ(0x0000FF, w.pixel(12, 22));
}

TEST_F(GdiBitmap, ARectanglePartlyOutsideCopiesOnlyThePartInside) {
  GdiWindow w;
  ASSERT_NE(nullptr, w.dc);
  auto b = make(4, 4, 0xFF0000);
  // Source (-2, -2) to (5, 5): only the bitmap's 4 x 4 lands, at (12, 12).
  b->blit(reinterpret_cast<uintptr_t>(w.dc), 10, 10, -2, -2, 8, 8);
  // The loop reaches two pixels past each edge of the landed square, so a copy that spread beyond
  // it would be caught.
  for (int y = 8; y < 20; y++)
    for (int x = 8; x < 20; x++) {
      bool inside = x >= 12 && x < 16 && y >= 12 && y < 16;
      EXPECT_EQ(inside ? 0xFF0000 : WHITE, w.pixel(x, y)) << x << "," << y;
    }
}

// GDI fonts over wine's Tahoma.
class GdiFont : public BitmapTest {
 protected:
  static std::unique_ptr<Nydfont> font(int size, int flags) {
    auto f = std::make_unique<Nydfont>();
    // EXPECT rather than ASSERT, since an ASSERT cannot return from a helper that gives a value.
    EXPECT_EQ(0, f->loadsys("Tahoma", size, flags));
    return f;
  }
  // The bounding box of the pixels that are not `ground`: x0, y0, x1, y1
  // (inclusive), or x0 = -1 when there are none.
  static void box(Nydbitmap* b, int ground, int* r) {
    // All four start at -1; r[1] is set by the first ink row met and r[3] is overwritten by every
    // later one, since rows go top to bottom.
    r[0] = r[1] = -1;
    r[2] = r[3] = -1;
    for (int y = 0; y < b->height; y++)
      for (int x = 0; x < b->width; x++)
        if (colour(b, x, y) != ground) {
          if (r[0] < 0 || x < r[0]) r[0] = x;
          if (r[1] < 0) r[1] = y;
          if (x > r[2]) r[2] = x;
          r[3] = y;
        }
  }
};

TEST_F(GdiFont, SizesAreCellHeights) {
  auto f12 = font(12, 0);
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, static_cast<HFONT>(f12->handle));
  char face[LF_FACESIZE] = "";
  GetTextFaceA(dc, sizeof face, face);
  SelectObject(dc, old);
  // The face is checked first, so a missing Tahoma fails with its own message rather than as wrong
  // sizes.
  ASSERT_STREQ("Tahoma", face) << "fonts-wine's Tahoma in the prefix (scripts/wine-run.sh)";
  EXPECT_EQ(12, f12->height());
  int dpi = GetDeviceCaps(dc, LOGPIXELSY);
  ReleaseDC(nullptr, dc);
  // The flagged height below depends on this: 12 x 96 / 72 = 16.
  ASSERT_EQ(96, dpi);
  EXPECT_EQ(16, font(12, FONTFLAG_PIXEL)->height());
  auto f = font(20, 0);
  EXPECT_GT(f->width(), 0);
  EXPECT_LT(f->width(), 20);
  EXPECT_EQ(1, f->system());
  // One line of text measures exactly the font's height.
  EXPECT_EQ(f->height(), f->stringH("Hello", 5));
  EXPECT_GT(f->stringW("Hello", 5), f->stringW("He", 2));
  EXPECT_EQ(0, f->stringW("", 0));
}

TEST_F(GdiFont, BoldItalicFlags) {
  auto f = font(16, FONTFLAG_BOLD | FONTFLAG_ITALIC);
  LOGFONTA lf;
  ASSERT_EQ((int)sizeof lf, GetObjectA(static_cast<HFONT>(f->handle), sizeof lf, &lf));
  // 700 is the weight asked for when the bold flag is set.
  EXPECT_EQ(700, lf.lfWeight);
  EXPECT_TRUE(lf.lfItalic);
  EXPECT_FALSE(lf.lfUnderline);
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, static_cast<HFONT>(f->handle));
  TEXTMETRICA tm;
  ASSERT_TRUE(GetTextMetricsA(dc, &tm));
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  // At least 700, as the font the system picks may be heavier.
  EXPECT_GE(tm.tmWeight, 700);
  EXPECT_TRUE(tm.tmItalic);
  auto plain = font(16, 0);
  EXPECT_GT(f->stringW("Wide text", 9), plain->stringW("Wide text", 9));
}

TEST_F(GdiFont, Utf16TextsCountTwoBytesACharacter) {
  auto wide = font(16, FONTFLAG_UTF16);
  auto plain = font(16, 0);
  EXPECT_EQ(1, wide->utf16);
  EXPECT_EQ(0, plain->utf16);
  // The five letters as little-endian UTF-16 units; with the array's own closing zero there are 11
  // bytes.
  const char w10[] = "A\0B\0C\0D\0E\0";
  EXPECT_EQ(plain->stringW("ABCDE", 5), wide->stringW(w10, 10));
  // An odd byte is no character.
  EXPECT_EQ(plain->stringW("ABCDE", 5), wide->stringW(w10, 11));
  EXPECT_EQ(plain->stringW("AB", 2), wide->stringW(w10, 4));
}

TEST_F(GdiFont, RedTextCentredOnItsBaseline) {
  auto f = font(24, 0);
  auto b = make(100, 50, WHITE);
  // Flags 2 + 8 centre the text on x = 50 and stand it on the baseline y = 30; a centred ink box
  // gives r[0] + r[2] + 1 close to 100.
  b->drawtext(50, 30, 2 + 8, "HH", 2, 0xFF0000, -1, f.get());
  ASSERT_NE(nullptr, b->image);
  int r[4];
  box(b.get(), WHITE, r);
  ASSERT_GE(r[0], 0) << "no ink";
  EXPECT_LE(std::abs((r[0] + r[2] + 1) - 100), 3) << r[0] << ".." << r[2];
  EXPECT_GE(r[3], 27);  // H stands on the baseline
  EXPECT_LE(r[3], 30);
  int red = 0, other = 0;
  for (int y = 0; y < 50; y++)
    for (int x = 0; x < 100; x++) {
      int c = colour(b.get(), x, y);
      if (c == 0xFF0000) red++;
      else if (c != WHITE && ((c >> 16) & 255) < 200) other++;
    }
  EXPECT_GT(red, 20);
  EXPECT_EQ(0, other);  // only red ink and its blends with white
}

TEST_F(GdiFont, TopLeftAndBottomRightAnchors) {
  auto f = font(20, 0);
  int r[4];
  auto b = make(80, 60, WHITE);
  // Flags 0 anchor the text's top left at (10, 10): all ink lies right of and below it, within a
  // 20-high line.
  b->drawtext(10, 10, 0, "H", 1, 0, -1, f.get());
  box(b.get(), WHITE, r);
  EXPECT_GE(r[0], 10);
  EXPECT_GE(r[1], 10);
  EXPECT_LT(r[3], 30);
  b = make(80, 60, WHITE);
  // Flags 1 + 4 anchor the bottom right at (70, 50), so ink ends before column 70 and row 50 and
  // starts low in the bitmap.
  b->drawtext(70, 50, 1 + 4, "H", 1, 0, -1, f.get());
  box(b.get(), WHITE, r);
  EXPECT_LE(r[2], 69);
  EXPECT_LE(r[3], 49);
  EXPECT_GT(r[1], 25);
}

TEST_F(GdiFont, TransparentAndOpaqueBackgrounds) {
  auto f = font(24, 0);
  const int green = 0x00FF00, blue = 0x0000FF;
  auto b = make(60, 40, green);
  // A background of -1 draws only the strokes, so the green between them stays.
  b->drawtext(5, 5, 0, "OH", 2, 0xFF0000, -1, f.get());
  int kept = 0, ink = 0;
  for (int y = 5; y < 29; y++)
    for (int x = 5; x < 40; x++) {
      int c = colour(b.get(), x, y);
      if (c == green) kept++;
      else ink++;
    }
  EXPECT_GT(ink, 20);
  EXPECT_GT(kept, 100);  // between the strokes
  b = make(60, 40, green);
  b->drawtext(5, 5, 0, "OH", 2, 0xFF0000, blue, f.get());
  int w = f->stringW("OH", 2);
  int bg = 0, left = 0;
  // Columns 5 to 5 + w and rows 5 to 28 are the text's cell, whose width comes from stringW.
  for (int y = 5; y < 29; y++)
    for (int x = 5; x < 5 + w; x++) {
      int c = colour(b.get(), x, y);
      if (c == blue) bg++;
      if (c == green) left++;
    }
  EXPECT_GT(bg, 100);
  EXPECT_EQ(0, left);  // the text's cell is all painted
  // Beyond the cell, and above and left of it, the green is untouched.
  EXPECT_EQ(green, colour(b.get(), 5 + w + 2, 20));
  EXPECT_EQ(green, colour(b.get(), 2, 2));
}

TEST_F(GdiFont, AnEmptyBitmapTakesNoText) {
  auto f = font(12, 0);
  auto b = make(0, 0);
  b->drawtext(0, 0, 0, "x", 1, 0, 0, f.get());
  // On an empty bitmap drawtext makes no section.
  EXPECT_EQ(nullptr, b->image);
}

// The clipboard natives, called as the interpreter does. The clipboard is
// the whole wine session's: tests in parallel processes take turns through
// a named mutex.
class GdiClipboard : public NativeTest {
 protected:
  HANDLE turn = nullptr;
  void SetUp() override {
    NativeTest::SetUp();
    // The mutex is named, so every process of the session waits on the same one; WAIT_ABANDONED
    // still gives ownership when a holder died without releasing it.
    turn = CreateMutexA(nullptr, FALSE, "NydClipboardTests");
    ASSERT_NE(nullptr, turn);
    DWORD r = WaitForSingleObject(turn, INFINITE);
    ASSERT_TRUE(r == WAIT_OBJECT_0 || r == WAIT_ABANDONED);
  }
  void TearDown() override {
    if (turn) {
      ReleaseMutex(turn);
      CloseHandle(turn);
    }
    NativeTest::TearDown();
  }
  uint32_t paste() {
    // The native leaves its answer on m's stack; pull takes it off.
    EXPECT_EQ(0, clipboardPasteS(m));
    return m->pull();
  }
  uint32_t copy(const std::string& s) {
    // The string is pushed as the native's argument; copy returns the value the native leaves.
    m->push(string(s));
    EXPECT_EQ(0, clipboardCopyS(m));
    return m->pull();
  }
  static std::string text(uint32_t v) { return std::string(STRSTART(VALTOPNT(v)), STRLEN(VALTOPNT(v))); }
};

TEST_F(GdiClipboard, TextRoundTrip) {
  uint32_t r = copy("abc");
  ASSERT_NE(NIL, r);
  EXPECT_EQ("abc", text(r));
  ASSERT_TRUE(OpenClipboard(nullptr));
  HANDLE h = GetClipboardData(CF_TEXT);
  ASSERT_NE(nullptr, h);
  const char* p = static_cast<const char*>(GlobalLock(h));
  ASSERT_NE(nullptr, p);
  // Four bytes, so CF_TEXT must hold the closing zero too.
  EXPECT_EQ(0, memcmp(p, "abc", 4));
  GlobalUnlock(h);
  CloseClipboard();
  uint32_t v = paste();
  ASSERT_NE(NIL, v);
  EXPECT_EQ("abc", text(v));
}

TEST_F(GdiClipboard, AZeroInsideCuts) {
  copy(std::string("ab\0cd", 5));
  uint32_t v = paste();
  ASSERT_NE(NIL, v);
  // CF_TEXT ends at its first zero, so the bytes after it are lost.
  EXPECT_EQ("ab", text(v));
  copy("");
  v = paste();
  ASSERT_NE(NIL, v);
  // An empty copy pastes as an empty string, not nil.
  EXPECT_EQ("", text(v));
}

TEST_F(GdiClipboard, NilCopiesNothing) {
  copy("kept");
  m->push(NIL);
  EXPECT_EQ(0, clipboardCopyS(m));
  // Copying nil answers nil and leaves the earlier text in place.
  EXPECT_EQ(NIL, m->pull());
  EXPECT_EQ("kept", text(paste()));
}

TEST_F(GdiClipboard, ABitmapOnlyGivesNil) {
  HBITMAP bmp = CreateBitmap(2, 2, 1, 32, nullptr);
  ASSERT_NE(nullptr, bmp);
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  EXPECT_NE(nullptr, SetClipboardData(CF_BITMAP, bmp));
  CloseClipboard();
  // With only a bitmap there is no CF_TEXT, so paste answers nil.
  EXPECT_EQ(NIL, paste());
}

TEST_F(GdiClipboard, AnUnterminatedTextIsReadToTheMemorysEnd) {
  // Another program's text without its zero.
  HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, 3);
  ASSERT_NE(nullptr, mem);
  char* p = static_cast<char*>(GlobalLock(mem));
  memcpy(p, "xyz", 3);
  GlobalUnlock(mem);
  // The system may round the block up, so the pasted length is bounded by GlobalSize rather than
  // by 3.
  SIZE_T size = GlobalSize(mem);
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  ASSERT_NE(nullptr, SetClipboardData(CF_TEXT, mem));
  CloseClipboard();
  uint32_t v = paste();
  ASSERT_NE(NIL, v);
  // (wine puts a zero in the last byte; Windows gives the three bytes.)
  std::string t = text(v);
  EXPECT_LE(t.size(), size);
  // Whatever prefix of "xyz" came back must match it byte for byte.
  EXPECT_EQ(std::string("xyz").substr(0, t.size()), t.substr(0, 3));
  EXPECT_GE(t.size(), 2u);
}

TEST_F(GdiClipboard, AClipboardHeldElsewhereStoresNothing) {
  copy("before");
  // Held open by another thread: the natives cannot open it.
  HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HANDLE done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  struct Hold {
    HANDLE ready, done;
    BOOL open;
  } hold = {ready, done, FALSE};
  // The helper thread opens the clipboard with a window of its own and holds it until done is set.
  HANDLE t = CreateThread(
      nullptr, 0,
      [](LPVOID arg) -> DWORD {
        Hold* h = static_cast<Hold*>(arg);
        HWND owner = CreateWindowExA(0, "STATIC", "", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
        // The clipboard may be busy a moment (the native's own close).
        for (int i = 0; i < 100 && !h->open; i++) {
          h->open = OpenClipboard(owner);
          if (!h->open) Sleep(10);
        }
        SetEvent(h->ready);
        WaitForSingleObject(h->done, INFINITE);
        if (h->open) CloseClipboard();
        DestroyWindow(owner);
        return 0;
      },
      &hold, 0, nullptr);
  ASSERT_NE(nullptr, t);
  WaitForSingleObject(ready, INFINITE);
  ASSERT_TRUE(hold.open);
  uint32_t r = copy("after");
  // Even when the clipboard cannot be opened, copy still answers its argument.
  EXPECT_EQ("after", text(r));
  EXPECT_EQ(NIL, paste());  // cannot open: nil
  SetEvent(done);
  WaitForSingleObject(t, INFINITE);
  CloseHandle(t);
  CloseHandle(ready);
  CloseHandle(done);
  // After release the clipboard still holds "before", so the copy of "after" stored nothing.
  EXPECT_EQ("before", text(paste()));
}

}  // namespace
