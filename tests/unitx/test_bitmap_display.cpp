// Bitmaps copied to windows, read back from the server, and text through
// cut buffer 0.
#include "bitmap_display.h"
#include "win_bitmap.h"
#include "x11_fixture.h"

namespace {

void forgetbitmap(Memory*, void* obj) { delete static_cast<Nydbitmap*>(obj); }

class DisplayTest : public XTestBase {
 protected:
  // Pushes the arguments and runs one of the display natives; its result.
  uint32_t run(NATIVE f, std::initializer_list<uint32_t> args) {
    for (uint32_t a : args) EXPECT_EQ(0, m->push(a));
    int before = m->getstackused();
    EXPECT_EQ(0, f(m));
    EXPECT_EQ(before - static_cast<int>(args.size()) + 1, m->getstackused());
    return m->get(0);
  }
  uint32_t bitmap(Nydbitmap* b) {
    EXPECT_EQ(0, m->pushExternal(b, forgetbitmap));
    return m->get(0);
  }
};

TEST_F(DisplayTest, NegativeSourceCornerShiftsTheCopy) {
  uint32_t win = nat("windowCreate", {I(0), I(0), I(64), I(32), I(0), NIL});
  XSync(nw->display, False);
  // Column i of the bitmap has blue i * 8 + 1, its rows all alike.
  Nydbitmap* b = new Nydbitmap(m, 20, 10);
  for (int y = 0; y < 10; y++)
    for (int x = 0; x < 20; x++) {
      unsigned char* p = b->row(y) + 4 * x;
      p[0] = static_cast<unsigned char>(x * 8 + 1);
      p[1] = 0x40;
      p[2] = 0x80;
      p[3] = 0;
    }
  uint32_t bv = bitmap(b);
  // Clear the window to black first.
  XClearWindow(obs, idof(win));
  XSync(obs, False);
  EXPECT_EQ(win, run(bitmapToWindow, {win, I(5), I(3), bv, I(-10), I(0), NIL, NIL}));
  XSync(nw->display, False);
  XImage* im = XGetImage(obs, idof(win), 0, 0, 64, 32, AllPlanes, ZPixmap);
  ASSERT_NE(nullptr, im);
  // Bitmap column 0 lands at x = 15; 10 columns wide (20 - 10).
  for (int x = 0; x < 40; x++) {
    unsigned long px = XGetPixel(im, x, 5);
    if (x >= 15 && x < 25)
      EXPECT_EQ(0x804000ul | static_cast<unsigned long>((x - 15) * 8 + 1), px & 0xFFFFFF) << x;
    else
      EXPECT_EQ(0ul, px & 0xFFFFFF) << x;
  }
  XDestroyImage(im);
  // Later drawing shows in the next copy without conversion.
  b->erase(0x123456);
  run(bitmapToWindow, {win, I(0), I(0), bv, I(0), I(0), I(1), I(1)});
  XSync(nw->display, False);
  im = XGetImage(obs, idof(win), 0, 0, 1, 1, AllPlanes, ZPixmap);
  ASSERT_NE(nullptr, im);
  EXPECT_EQ(0x123456ul, XGetPixel(im, 0, 0) & 0xFFFFFF);
  XDestroyImage(im);
  // Nothing happens for nil or gone windows, nil bitmaps, negative sizes
  // and empty rectangles.
  Nydbitmap* empty = new Nydbitmap(m, 0, 0);
  uint32_t ev = bitmap(empty);
  for (uint32_t w : {NIL, win})
    for (uint32_t bm : {NIL, bv, ev}) {
      EXPECT_EQ(w, run(bitmapToWindow, {w, I(0), I(0), bm, I(0), I(0), I(-1), NIL}));
      EXPECT_EQ(w, run(bitmapToWindow, {w, I(0), I(0), bm, I(30), I(0), NIL, NIL}));
      EXPECT_EQ(w, run(bitmapToWindow, {w, I(0), I(0), bm, I(0x7fffffff), I(0x7fffffff), I(5), I(5)}));
    }
  EXPECT_EQ(nullptr, empty->image);
}

TEST_F(DisplayTest, CutBufferRoundTrip) {
  EXPECT_EQ("hello", text(run(clipboardCopyS, {string("hello")})));
  EXPECT_EQ("hello", text(run(clipboardPasteS, {})));
  // Another client's data is read up to its length or its first zero.
  XStoreBytes(obs, "abcdef", 3);
  XSync(obs, False);
  EXPECT_EQ("abc", text(run(clipboardPasteS, {})));
  XStoreBytes(obs, "ab\0cd", 5);
  XSync(obs, False);
  EXPECT_EQ("ab", text(run(clipboardPasteS, {})));
  XStoreBytes(obs, "", 0);
  XSync(obs, False);
  EXPECT_EQ(NIL, run(clipboardPasteS, {}));
  EXPECT_EQ(NIL, run(clipboardCopyS, {NIL}));
}

}  // namespace
