// bitmapToWindow into real windows, read back with GetPixel: one DIB
// section for two copies, a source rectangle partly outside the bitmap,
// the paint context inside a paint callback (clipped to the update
// region) and GetDC outside one, nil and killed windows.
#include <gtest/gtest.h>

#include "gui_fixture.h"
#include "win_bitmap.h"

namespace {

constexpr int WHITE = 0xFFFFFF;

// A white pop-up of 64 x 64 pixels and a paint callback that copies `bmp`.
class GuiBitmapTest : public GuiTest {
 protected:
  uint32_t win = NIL;
  HWND h = nullptr;

  void SetUp() override {
    GuiTest::SetUp();
    OK(R"(
var bmp = nil;;
var painted = 0;;
fun pt w = bitmapToWindow w 0 0 bmp 0 0 nil nil; set painted = painted + 1; 0;;
fun setpaint w = windowCbPaint w #pt;;
)");
    // A pop-up: its client area is the whole window.
    win = nat("windowCreate", {I(40), I(40), I(64), I(64), I(2), NIL});
    h = _windowGetHwnd(win);
    ASSERT_TRUE(IsWindow(h));
    settle();
    whiten();
  }

  void whiten() {
    HDC dc = GetDC(h);
    PatBlt(dc, 0, 0, 64, 64, WHITENESS);
    ReleaseDC(h, dc);
  }
  int pixel(int x, int y) {
    HDC dc = GetDC(h);
    COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(h, dc);
    return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
  }
  // A new bitmap of one colour, left pushed.
  uint32_t bitmap(int w, int hh, int colour) {
    uint32_t b = nat("bitmapCreate", {I(w), I(hh)});
    m->drop(1);
    return nat("bitmapErase", {b, I(colour)});
  }
  static Nydbitmap* bmp(uint32_t v) { return static_cast<Nydbitmap*>(EXTOBJ(VALTOPNT(v))); }
  uint32_t towindow(uint32_t w, int x, int y, uint32_t b, int sx, int sy, uint32_t bw, uint32_t bh) {
    uint32_t r = nat("bitmapToWindow", {w, I(x), I(y), b, I(sx), I(sy), bw, bh});
    m->drop(1);
    return r;
  }
};

TEST_F(GuiBitmapTest, OneSectionServesTwoCopies) {
  uint32_t b = bitmap(8, 8, 0x0000FF);
  EXPECT_EQ(win, towindow(win, 10, 20, b, 0, 0, NIL, NIL));
  EXPECT_EQ(0x0000FF, pixel(10, 20));
  EXPECT_EQ(0x0000FF, pixel(17, 27));
  EXPECT_EQ(WHITE, pixel(18, 27));
  EXPECT_EQ(WHITE, pixel(10, 28));
  void* image = bmp(b)->image;
  ASSERT_NE(nullptr, image);
  // Drawn into between the copies: the second shows it, same section.
  m->drop(1);
  nat("bitmapPlot", {b, I(1), I(1), I(0x00FF00)});
  towindow(win, 10, 20, b, 0, 0, I(4), I(4));
  EXPECT_EQ(image, bmp(b)->image);
  EXPECT_EQ(0x00FF00, pixel(11, 21));
  EXPECT_EQ(0x0000FF, pixel(12, 22));
}

TEST_F(GuiBitmapTest, OnlyThePartInsideTheBitmapIsCopied) {
  uint32_t b = bitmap(4, 4, 0xFF0000);
  towindow(win, 10, 10, b, -2, -2, I(8), I(8));
  for (int y = 8; y < 20; y++)
    for (int x = 8; x < 20; x++) {
      bool inside = x >= 12 && x < 16 && y >= 12 && y < 16;
      EXPECT_EQ(inside ? 0xFF0000 : WHITE, pixel(x, y)) << x << "," << y;
    }
  // Negative sizes, nil and killed windows copy nothing.
  whiten();
  towindow(win, 0, 0, b, 0, 0, I(-1), NIL);
  EXPECT_EQ(NIL, towindow(NIL, 0, 0, b, 0, 0, NIL, NIL));
  EXPECT_EQ(WHITE, pixel(0, 0));
  uint32_t other = nat("windowCreate", {I(40), I(40), I(64), I(64), I(2), NIL});
  nat("windowDestroy", {other});
  m->drop(1);
  EXPECT_EQ(other, towindow(other, 0, 0, b, 0, 0, NIL, NIL));
  EXPECT_EQ(WHITE, pixel(0, 0));
}

TEST_F(GuiBitmapTest, ThePaintCallbackDrawsIntoThePaintContext) {
  uint32_t b = bitmap(40, 40, 0x0000FF);
  m->tabset(ref("bmp"), REF_VAL, b);
  call("setpaint", {win});
  // Setting the callback asks for a paint of the whole window.
  settle();
  EXPECT_EQ(I(1), TABGET(ref("painted"), REF_VAL));
  EXPECT_EQ(0x0000FF, pixel(20, 20));
  whiten();
  m->tabset(ref("painted"), REF_VAL, I(0));
  // Only (0, 0)-(10, 10) needs painting: the paint context is clipped to it.
  RECT r = {0, 0, 10, 10};
  InvalidateRect(h, &r, FALSE);
  UpdateWindow(h);
  EXPECT_EQ(I(1), TABGET(ref("painted"), REF_VAL));
  EXPECT_EQ(0x0000FF, pixel(0, 0));
  EXPECT_EQ(0x0000FF, pixel(9, 9));
  EXPECT_EQ(WHITE, pixel(20, 20));
  EXPECT_EQ(nullptr, _windowGetPaintDC(win));
  // Outside the callback the copy goes through GetDC, unclipped.
  towindow(win, 0, 0, b, 0, 0, NIL, NIL);
  EXPECT_EQ(0x0000FF, pixel(20, 20));
  EXPECT_EQ(0x0000FF, pixel(39, 39));
  EXPECT_EQ(WHITE, pixel(40, 40));
}

}  // namespace
