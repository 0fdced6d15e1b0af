// The first showing of a window reaches a paint callback set just after
// the window's creation: the window is shown, and its first paint handled,
// before the program can set one. Each kind and style of window draws a
// bitmap from its callback, read back in its middle.
#include <gtest/gtest.h>

#include "gui_fixture.h"

namespace {

constexpr int PICTURE = 0x204060;

const char* const PROGRAM = R"(
var picture = nil;;
var paints = 0;;
fun paint w = set paints = paints + 1; bitmapToWindow w 0 0 picture 0 0 nil nil; 0;;
fun setpicture = set picture = bitmapErase bitmapCreate 200 100 0x204060; 0;;
fun holder = windowCreate 20 20 300 200 WINDOW_NOMENU "holder";;
fun top style = windowCbPaint windowCreate 50 50 200 100 style "first window" #paint;;
fun popup style = windowCbPaint windowCreatePopup holder 60 60 200 100 style "pop-up" #paint;;
fun child style = windowCbPaint windowCreateChild holder 40 30 200 100 style #paint;;
)";

struct Case {
  const char* maker;
  int style;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.maker << " " << c.style; }

class GuiPaintTest : public GuiTest, public ::testing::WithParamInterface<Case> {
 protected:
  int paints() { return VALTOINT(TABGET(ref("paints"), REF_VAL)); }
  static int middle(HWND h) {
    RECT r = {};
    GetClientRect(h, &r);
    HDC dc = GetDC(h);
    COLORREF c = GetPixel(dc, (r.right - r.left) / 2, (r.bottom - r.top) / 2);
    ReleaseDC(h, dc);
    return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
  }
};

TEST_P(GuiPaintTest, TheFirstShowingReachesACallbackSetAfterCreation) {
  OK(PROGRAM);
  call("setpicture");
  uint32_t win = call(GetParam().maker, {I(GetParam().style)});
  HWND h = _windowGetHwnd(win);
  ASSERT_TRUE(IsWindow(h));
  EXPECT_EQ(0, paints());
  pump([&] { return paints() > 0; });
  settle();
  EXPECT_GE(paints(), 1);
  EXPECT_EQ(PICTURE, middle(h));
}

INSTANTIATE_TEST_SUITE_P(Windows, GuiPaintTest,
                         ::testing::Values(Case{"top", 0}, Case{"top", 1}, Case{"top", 2}, Case{"top", 3},
                                           Case{"popup", 0}, Case{"popup", 2}, Case{"child", 0},
                                           Case{"child", 4}),
                         [](const ::testing::TestParamInfo<Case>& i) {
                           return std::string(i.param.maker) + std::to_string(i.param.style);
                         });

// Only a callback asks for a paint, and only of a window that no paint
// callback has drawn yet: once drawn, a callback set from within a paint
// callback (its own or another window's) or from outside asks for nothing,
// or callbacks that set each other's would paint without end.
TEST_F(GuiTest, OnlyANewCallbackOfAWindowNotYetDrawnAsksForOne) {
  OK(R"(
var paints = 0;;
fun again w = set paints = paints + 1; windowCbPaint w #again; 0;;
fun make = windowCreate 50 50 120 80 WINDOW_NOMENU "again";;
fun none w = windowCbPaint w nil;;
fun give w = windowCbPaint w #again;;
)");
  uint32_t win = call("make");
  HWND h = _windowGetHwnd(win);
  settle();
  call("none", {win});
  EXPECT_FALSE(GetUpdateRect(h, nullptr, FALSE));
  call("give", {win});
  EXPECT_TRUE(GetUpdateRect(h, nullptr, FALSE));
  settle();
  EXPECT_EQ(I(1), TABGET(ref("paints"), REF_VAL));
  EXPECT_FALSE(GetUpdateRect(h, nullptr, FALSE));
  call("none", {win});
  call("give", {win});
  EXPECT_FALSE(GetUpdateRect(h, nullptr, FALSE));
  settle();
  EXPECT_EQ(I(1), TABGET(ref("paints"), REF_VAL));
}

}  // namespace
