// Win32 windows: styles by the creation flags, placement, the info block,
// input turned into the X11 key codes, close and destroy, cursors.
#include <gtest/gtest.h>

#include "gui_fixture.h"
#include "win_bitmap.h"

namespace {

// Bits cleared before any style comparison, so that a check sees only the bits the creation flags
// decide and not the ones showing the window or the window manager can add.
constexpr DWORD SYSTEMADDED = WS_VISIBLE | WS_CLIPSIBLINGS;

DWORD styleof(HWND h) { return static_cast<DWORD>(GetWindowLongPtrA(h, GWL_STYLE)) & ~SYSTEMADDED; }

// Expected style for one flags value, for each of the two kinds of window. For the top-level kind,
// 9 and 10 style like 1 and 2, and 4 like 2. The pop-up kind gives the captioned style to 4, 9 and
// 10.
struct StyleCase {
  int flags;
  DWORD top;    // windowCreate
  DWORD popup;  // windowCreatePopup
};
// The style of flags 0: a caption, system menu and minimize box, with no sizing frame and no
// maximize box.
constexpr DWORD CAPTIONED = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
const StyleCase STYLES[] = {
    {0, CAPTIONED, CAPTIONED},
    {1, WS_OVERLAPPEDWINDOW, WS_OVERLAPPEDWINDOW},
    {2, WS_POPUP, WS_POPUP},
    {3, WS_POPUP | WS_THICKFRAME, WS_POPUP | WS_THICKFRAME},
    {4, WS_POPUP, CAPTIONED},
    {9, WS_OVERLAPPEDWINDOW, CAPTIONED},  // flags & 7 against the whole word
    {10, WS_POPUP, CAPTIONED},
};

}  // namespace

// Each row makes a top-level window and a pop-up owned by a frameless parent (flags 2).
// WS_CLIPCHILDREN is expected on every kind, and _windowGetFlags must hold the same style word
// that GetWindowLongPtr returns. Each nat leaves its result pushed, hence the drop of two per row.
TEST_F(GuiTest, StylesByFlags) {
  uint32_t parent = nat("windowCreate", {I(10), I(10), I(50), I(40), I(2), NIL});
  HWND ph = _windowGetHwnd(parent);
  ASSERT_TRUE(IsWindow(ph));
  for (const StyleCase& c : STYLES) {
    uint32_t top = nat("windowCreate", {I(20), I(20), I(60), I(50), I(c.flags), NIL});
    HWND th = _windowGetHwnd(top);
    ASSERT_TRUE(IsWindow(th)) << c.flags;
    EXPECT_EQ(c.top | WS_CLIPCHILDREN, styleof(th)) << c.flags;
    EXPECT_EQ(c.top | WS_CLIPCHILDREN, _windowGetFlags(top)) << c.flags;
    uint32_t pop = nat("windowCreatePopup", {parent, I(20), I(20), I(60), I(50), I(c.flags), NIL});
    HWND pw = _windowGetHwnd(pop);
    ASSERT_TRUE(IsWindow(pw)) << c.flags;
    EXPECT_EQ(c.popup | WS_CLIPCHILDREN, styleof(pw)) << c.flags;
    EXPECT_EQ(ph, GetWindow(pw, GW_OWNER));
    m->drop(2);
  }
  // Flags 4 gives a child a border and flags 0 none; neither gives it a caption.
  uint32_t child = nat("windowCreateChild", {parent, I(5), I(6), I(20), I(10), I(4)});
  HWND ch = _windowGetHwnd(child);
  EXPECT_EQ(static_cast<DWORD>(WS_CHILD | WS_CLIPCHILDREN | WS_BORDER), styleof(ch));
  EXPECT_EQ(ph, GetParent(ch));
  uint32_t plain = nat("windowCreateChild", {parent, I(5), I(6), I(20), I(10), I(0)});
  EXPECT_EQ(static_cast<DWORD>(WS_CHILD | WS_CLIPCHILDREN), styleof(_windowGetHwnd(plain)));
  // A child's position is its outer rectangle on the screen.
  RECT pr;
  GetClientRect(ph, &pr);
  // The parent's client origin on the screen. The child was placed at (5, 6) in client
  // coordinates, so windowX and windowY must report that origin plus (5, 6).
  POINT origin = {0, 0};
  ClientToScreen(ph, &origin);
  EXPECT_EQ(origin.x + 5, VALTOINT(nat("windowX", {child})));
  m->drop(1);
  EXPECT_EQ(origin.y + 6, VALTOINT(nat("windowY", {child})));
  m->drop(1);
  // A nil parent gives nil.
  EXPECT_EQ(NIL, nat("windowCreateChild", {NIL, I(5), I(6), I(20), I(10), I(0)}));
}

// A nil x and y are accepted, and the sizes given are client sizes: windowW and windowH read back
// 120 and 70. A nil title gives a default title.
TEST_F(GuiTest, ClientSizeNilPositionAndTitle) {
  uint32_t win = nat("windowCreate", {NIL, NIL, I(120), I(70), I(0), NIL});
  HWND h = _windowGetHwnd(win);
  ASSERT_TRUE(IsWindow(h));
  EXPECT_EQ(I(120), nat("windowW", {win}));
  m->drop(1);
  EXPECT_EQ(I(70), nat("windowH", {win}));
  m->drop(1);
  char title[32];
  GetWindowTextA(h, title, sizeof title);
  EXPECT_STREQ("Nydel", title);
  nat("windowSetName", {win, string("other")});
  GetWindowTextA(h, title, sizeof title);
  EXPECT_STREQ("other", title);
  m->drop(1);
  // The info block holds the whole handle; the extroot key gives it back.
  EXPECT_EQ(win, m->util->extroots->searchextroot(nw->windowkind, hwndkey(h)));
  // hwndkey and keyhwnd must round-trip the handle exactly.
  EXPECT_EQ(h, keyhwnd(hwndkey(h)));
  // x and y place the outer corner (checked with GetWindowRect), and 200 is the new client width.
  // The nil height keeps the 70.
  nat("windowSetPlacement", {win, I(30), I(40), I(200), NIL});
  m->drop(1);
  RECT r;
  GetWindowRect(h, &r);
  EXPECT_EQ(30, r.left);
  EXPECT_EQ(40, r.top);
  EXPECT_EQ(I(200), nat("windowW", {win}));
  m->drop(1);
  EXPECT_EQ(I(70), nat("windowH", {win}));
  m->drop(1);
  // After windowDestroy the value stays, but windowW on it answers nil.
  nat("windowDestroy", {win});
  EXPECT_FALSE(IsWindow(h));
  EXPECT_EQ(NIL, nat("windowW", {win}));
}

// (x, y) is the corner of the outer frame; the inside starts inside the
// frame and title bar that the style gives (wine's sizes, with Tahoma).
TEST_F(GuiTest, TheInsideStartsWithinTheFrame) {
  // dx and dy are the client origin's offset from the outer corner. For example, flags 2 is a
  // frameless pop-up, so 0, 0. Flags 3 adds only a sizing frame, so 3, 3.
  struct Case {
    int flags, dx, dy;
  } cases[] = {{0, 3, 22}, {1, 4, 23}, {2, 0, 0}, {3, 3, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    uint32_t win = nat("windowCreate", {I(100), I(60), I(120), I(70), I(c.flags), NIL});
    HWND h = _windowGetHwnd(win);
    ASSERT_TRUE(IsWindow(h));
    EXPECT_EQ(I(100), nat("windowX", {win}));
    EXPECT_EQ(I(60), nat("windowY", {win}));
    POINT inside = {0, 0};
    ClientToScreen(h, &inside);
    EXPECT_EQ(100 + c.dx, inside.x);
    EXPECT_EQ(60 + c.dy, inside.y);
    nat("windowDestroy", {win});
    // Four values are pushed per case: the window and the results of windowX, windowY and
    // windowDestroy.
    m->drop(4);
  }
}

// A full-screen request of 0 x 0 prints a result line (captured at level 1) and still covers the
// desktop's whole rectangle from (0, 0).
TEST_F(GuiTest, FullScreenCoversTheDesktop) {
  uint32_t win = 0;
  std::string printed = messages(1, [&] { win = nat("windowCreate", {I(50), I(50), I(0), I(0), I(4), NIL}); });
  EXPECT_NE(std::string::npos, printed.find("fullscreen result=-3\n")) << printed;
  RECT d, r;
  GetWindowRect(GetDesktopWindow(), &d);
  GetWindowRect(_windowGetHwnd(win), &r);
  EXPECT_EQ(0, r.left);
  EXPECT_EQ(0, r.top);
  EXPECT_EQ(d.right - d.left, r.right - r.left);
  EXPECT_EQ(d.bottom - d.top, r.bottom - r.top);
}

namespace {
// Counts each enumerated window into the int behind the LPARAM, and returns TRUE so that
// enumeration goes on.
BOOL CALLBACK countwindow(HWND, LPARAM n) {
  ++*reinterpret_cast<int*>(n);
  return TRUE;
}
// The thread's top-level and owned windows, and a window's children.
int threadwindows() {
  int n = 0;
  EnumThreadWindows(GetCurrentThreadId(), countwindow, reinterpret_cast<LPARAM>(&n));
  return n;
}
// EnumChildWindows also visits children of children, so the count is of all descendants.
int childwindows(HWND h) {
  int n = 0;
  EnumChildWindows(h, countwindow, reinterpret_cast<LPARAM>(&n));
  return n;
}
}  // namespace

// A side below 1 or above 32767 (nil reads 0 when creating) makes no
// window, value or root; a placement with such a side changes nothing,
// while a nil side keeps only that side. A full-screen window of 0 x 0 is
// the desktop's, one of a side out of range nothing.
TEST_F(GuiTest, SizesOutOfRangeMakeNothing) {
  uint32_t parent = nat("windowCreate", {I(10), I(10), I(200), I(100), I(0), NIL});
  HWND ph = _windowGetHwnd(parent);
  ASSERT_TRUE(IsWindow(ph));
  // The baseline count: any window left behind by a failing creation would raise it.
  int windows = threadwindows();
  const uint32_t bad[] = {NIL, I(0), I(-5), I(32768), I(40000)};
  for (uint32_t v : bad) {
    for (int asheight = 0; asheight < 2; asheight++) {
      SCOPED_TRACE(testing::Message() << (v == NIL ? "nil" : std::to_string(VALTOINT(v)))
                                      << (asheight ? " as height" : " as width"));
      // Each bad value is tried as the width with a height of 30, then as the height with a width
      // of 30.
      uint32_t w = asheight ? I(30) : v, h = asheight ? v : I(30);
      EXPECT_EQ(NIL, nat("windowCreate", {I(0), I(0), w, h, I(0), NIL}));
      EXPECT_EQ(NIL, nat("windowCreatePopup", {parent, I(0), I(0), w, h, I(0), NIL}));
      EXPECT_EQ(NIL, nat("windowCreateChild", {parent, I(0), I(0), w, h, I(0)}));
      EXPECT_EQ(NIL, nat("windowCreate", {I(0), I(0), w, h, I(WINDOW_FULLSCREEN_FLAG), NIL}));
      // Pops the four nil results.
      m->drop(4);
    }
  }
  EXPECT_EQ(windows, threadwindows());
  EXPECT_EQ(0, childwindows(ph));

  RECT before, after;
  GetWindowRect(ph, &before);
  // Nil is skipped here because in a placement it means "keep this side" rather than "bad".
  for (uint32_t v : bad) {
    if (v == NIL) continue;
    for (int asheight = 0; asheight < 2; asheight++) {
      SCOPED_TRACE(testing::Message() << VALTOINT(v) << (asheight ? " as height" : " as width"));
      // windowSetPlacement answers the window even when it refuses the size, and the outer
      // rectangle must stay exactly as before.
      EXPECT_EQ(parent, nat("windowSetPlacement", {parent, I(40), I(50), asheight ? I(120) : v, asheight ? v : I(60)}));
      m->drop(1);
      GetWindowRect(ph, &after);
      EXPECT_TRUE(EqualRect(&before, &after));
    }
  }
  // A nil side keeps that side only.
  nat("windowSetPlacement", {parent, I(40), I(50), NIL, I(60)});
  m->drop(1);
  GetWindowRect(ph, &after);
  // The left edge moves to 40, the width stays at the old outer width, and the client height
  // becomes 60.
  EXPECT_EQ(40, after.left);
  EXPECT_EQ(before.right - before.left, after.right - after.left);
  EXPECT_EQ(I(60), nat("windowH", {parent}));
  m->drop(1);

  // Only the parent holds a root.
  nat("windowDestroy", {parent});
  m->drop(1);
  // With the parent gone, an empty root set shows that none of the refused creations left a root.
  EXPECT_TRUE(m->util->extroots->empty());
}

// At most 32 (character, scan code) pairs are kept, and the 33rd push drops the oldest (scan
// 0x100). popchar answers 0 for an unknown code, and removes the pair it finds. Count trace: 32
// after the pushes, 32 after the miss on 0x100, 31 after 'b', 31 after the replacing push, 30
// after 'x', and 30 after the final miss.
TEST_F(GuiTest, RememberedCharactersForgetTheOldest) {
  for (int i = 0; i < 33; i++) nw->pushchar('a' + (i % 26), 0x100 + i);
  EXPECT_EQ(32, nw->nchars);
  EXPECT_EQ(0, nw->popchar(0x100));
  EXPECT_EQ('b', nw->popchar(0x101));
  nw->pushchar('x', 0x102);  // the same scan code replaces its character
  EXPECT_EQ('x', nw->popchar(0x102));
  EXPECT_EQ(0, nw->popchar(0x102));
  EXPECT_EQ(30, nw->nchars);
}

// Only special keys map: letters, shift and code 160 give 0, F5 gives 0xFFC2. Scanning all 256
// codes finds exactly 27 mapped.
TEST_F(GuiTest, VirtualKeysToKeysyms) {
  EXPECT_EQ(0xFFC2, vkToKeysym(VK_F5));
  EXPECT_EQ(0xFFFF, vkToKeysym(VK_DELETE));
  EXPECT_EQ(0xFF14, vkToKeysym(VK_SCROLL));
  EXPECT_EQ(0, vkToKeysym('A'));
  EXPECT_EQ(0, vkToKeysym(VK_SHIFT));
  EXPECT_EQ(0, vkToKeysym(160));
  int mapped = 0;
  for (unsigned vk = 0; vk < 256; vk++) mapped += vkToKeysym(vk) != 0;
  EXPECT_EQ(27, mapped);
}

// A window from mk at (100, 100) with flags 0 and every callback set, kept pushed. It is brought
// to the front so that SendInput keys reach it, and the log is cleared of whatever its creation
// noted.
class GuiEventTest : public GuiTest {
 protected:
  uint32_t win = NIL;
  HWND h = nullptr;
  void SetUp() override {
    GuiTest::SetUp();
    OK(callbackprogram());
    win = call("mk", {I(100), I(100), I(0)});
    ASSERT_EQ(0, m->push(win));
    h = _windowGetHwnd(win);
    ASSERT_TRUE(IsWindow(h));
    front(h);
    clearlog();
  }
};

// A letter reports its lower-case code 97 on both down and up. F5 reports 65474, the same 0xFFC2
// as vkToKeysym.
TEST_F(GuiEventTest, KeysAsOnX11) {
  press('A');
  pump([&] { return log().size() >= 2; });
  EXPECT_EQ((std::vector<std::string>{"down 97", "up 97"}), log());
  clearlog();
  press(VK_F5);
  pump([&] { return log().size() >= 2; });
  EXPECT_EQ((std::vector<std::string>{"down 65474", "up 65474"}), log());
  clearlog();
  // Shift is pressed and released before 'A', so the letter arrives unshifted.
  press(VK_SHIFT);
  press('A');
  pump([&] { return log().size() >= 2; });
  // Shift alone reports nothing.
  EXPECT_EQ((std::vector<std::string>{"down 97", "up 97"}), log());
}

// keyboardState is read while shift is held: it gives 1, never the bit 8. After the release it
// gives 0.
TEST_F(GuiEventTest, KeyboardStateNeverMeta) {
  key(VK_SHIFT, false);
  settle();
  int shifted = VALTOINT(nat("keyboardState"));
  m->drop(1);
  key(VK_SHIFT, true);
  settle();
  EXPECT_EQ(1, shifted);
  EXPECT_EQ(0, shifted & 8);
  EXPECT_EQ(I(0), nat("keyboardState"));
}

// AdjustWindowRect on a rectangle at (100, 100) with the window's own style yields the frame's
// left and top insets. Adding them to the outer corner puts the point at client (7, 9). The
// WM_MOUSEWHEEL position is in screen coordinates, and the callback must get 7 9 and a step of -1
// for one notch toward the user.
TEST_F(GuiEventTest, WheelTowardTheUser) {
  RECT r;
  GetWindowRect(h, &r);
  int left, top;
  {
    RECT f = {100, 100, 300, 300};
    AdjustWindowRect(&f, _windowGetFlags(win), FALSE);
    left = 100 - f.left;
    top = 100 - f.top;
  }
  LPARAM at = MAKELPARAM(r.left + left + 7, r.top + top + 9);
  SendMessageA(h, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), at);
  EXPECT_EQ((std::vector<std::string>{"wheel -1 7 9"}), log());
}

// A frameless pop-up is moved to (-10, -20). The move callback must get the signed values, not
// wrapped ones.
TEST_F(GuiEventTest, MoveReportsNegativeScreenPositions) {
  uint32_t pop = call("mk", {I(0), I(0), I(2)});
  HWND ph = _windowGetHwnd(pop);
  ASSERT_EQ(0, m->push(pop));
  clearlog();
  nat("windowSetPlacement", {pop, I(-10), I(-20), NIL, NIL});
  settle();
  RECT r;
  GetWindowRect(ph, &r);
  EXPECT_EQ(-10, r.left);
  EXPECT_TRUE(logged("move -10 -20")) << testing::PrintToString(log());
}

// The close callback's answer decides: 0 keeps the window and runs no destroy callback, 1 lets it
// go, with "close" logged before "destroy".
TEST_F(GuiEventTest, CloseAnswerZeroKeeps) {
  PostMessageA(h, WM_CLOSE, 0, 0);
  pump([&] { return logged("close"); });
  settle();
  EXPECT_TRUE(IsWindow(h));
  EXPECT_FALSE(logged("destroy"));
  m->tabset(ref("closeanswer"), REF_VAL, I(1));
  clearlog();
  PostMessageA(h, WM_CLOSE, 0, 0);
  pump([&] { return logged("destroy"); });
  EXPECT_EQ((std::vector<std::string>{"close", "destroy"}), log());
  EXPECT_FALSE(IsWindow(h));
  // Gone from the registry: the natives leave it alone.
  EXPECT_EQ(NIL, m->util->extroots->searchextroot(nw->windowkind, hwndkey(h)));
  EXPECT_EQ(NIL, nat("windowW", {win}));
}

// No pumping is needed: windowDestroy runs the destroy callback before it returns, and clears the
// info block.
TEST_F(GuiEventTest, DestroyCallbackRunsOnWindowDestroy) {
  nat("windowDestroy", {win});
  m->drop(1);
  EXPECT_EQ((std::vector<std::string>{"destroy"}), log());
  EXPECT_FALSE(IsWindow(h));
  EXPECT_EQ(NIL, TABGET(VALTOPNT(win), WIN_INFO));
}

// A window that the system destroys is released at once, destroy callback
// or not: its handle may come back as another window's, and nothing of it
// keeps a console run going.
TEST_F(GuiTest, ClosedWithoutDestroyCallbackIsReleased) {
  OK(callbackprogram());
  m->tabset(ref("closeanswer"), REF_VAL, I(1));
  // A GL window, so that a context exists whose release expectreleased can check.
  uint32_t win = nat("windowCreate", {I(10), I(10), I(64), I(48), I(WINDOW_GL_FLAG), NIL});
  nat("windowCbClose", {win, fn("cs")});
  m->drop(1);
  HWND h = _windowGetHwnd(win);
  ASSERT_EQ(1u, nw->contexts.size());
  PostMessageA(h, WM_CLOSE, 0, 0);
  pump([&] { return !IsWindow(h); });
  EXPECT_EQ((std::vector<std::string>{"close"}), log());
  EXPECT_FALSE(IsWindow(h));
  expectreleased({win});
}

// Children go with their parent: one with a destroy callback still sees
// itself registered, one without is released all the same.
TEST_F(GuiTest, ChildrenGoWithTheirParent) {
  // The seen callback logs windowW during the child's destroy. "destroy 30" proves the child still
  // answers its width of 30 there.
  OK(std::string(callbackprogram()) + "fun seen w = note strcat \"destroy \" itoa windowW w;;");
  uint32_t top = nat("windowCreate", {I(10), I(10), I(100), I(80), I(0), NIL});
  uint32_t called = nat("windowCreateChild", {top, I(0), I(0), I(30), I(20), I(0)});
  nat("windowCbDestroy", {called, fn("seen")});
  m->drop(1);
  uint32_t bare = nat("windowCreateChild", {top, I(40), I(0), I(30), I(20), I(WINDOW_GL_FLAG)});
  HWND hb = _windowGetHwnd(bare);
  ASSERT_EQ(1u, nw->contexts.size());
  nat("windowDestroy", {top});
  m->drop(1);
  EXPECT_EQ((std::vector<std::string>{"destroy 30"}), log());
  EXPECT_FALSE(IsWindow(hb));
  expectreleased({top, called, bare});
}

// SendMessageA dispatches synchronously, so the log is complete without a pump. The button number
// is 0 for left and 1 for right. A right double click reports dclick, which the class's CS_DBLCLKS
// lets the system produce.
TEST_F(GuiEventTest, ClicksAndDoubleClicksBySystem) {
  SendMessageA(h, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 4));
  SendMessageA(h, WM_LBUTTONUP, 0, MAKELPARAM(3, 4));
  SendMessageA(h, WM_RBUTTONDBLCLK, MK_RBUTTON, MAKELPARAM(5, 6));
  SendMessageA(h, WM_RBUTTONUP, 0, MAKELPARAM(5, 6));
  EXPECT_EQ((std::vector<std::string>{"click 3 4 0", "unclick 3 4 0", "dclick 5 6 1", "unclick 5 6 1"}), log());
  EXPECT_NE(0u, static_cast<unsigned>(GetClassLongPtrA(h, GCL_STYLE)) & CS_DBLCLKS);
}

// cursorCreate takes only a bitmap of exactly the system cursor size. One pixel wider gives nil,
// and the drop pops that bitmap and the nil.
TEST_F(GuiTest, CursorsOfTheSystemSize) {
  int cw = GetSystemMetrics(SM_CXCURSOR), chh = GetSystemMetrics(SM_CYCURSOR);
  uint32_t win = nat("windowCreate", {I(10), I(10), I(50), I(40), I(0), NIL});
  HWND h = _windowGetHwnd(win);
  HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
  EXPECT_EQ(arrow, reinterpret_cast<HCURSOR>(GetClassLongPtrA(h, GCLP_HCURSOR)));
  Nydbitmap* wrong = new Nydbitmap(m, cw + 1, chh);
  ASSERT_EQ(0, m->pushExternal(wrong, [](Memory*, void* o) { delete static_cast<Nydbitmap*>(o); }));
  EXPECT_EQ(NIL, nat("cursorCreate", {m->get(0), I(0), I(0)}));
  m->drop(2);
  Nydbitmap* right = new Nydbitmap(m, cw, chh);
  // pitch is bytes per row, so this zeroes every row of the bitmap.
  memset(right->bits, 0, static_cast<size_t>(right->pitch) * chh);
  right->row(1)[4] = 255;  // blue: inside the shape
  ASSERT_EQ(0, m->pushExternal(right, [](Memory*, void* o) { delete static_cast<Nydbitmap*>(o); }));
  // The two 1s are passed to cursorCreate along with the bitmap. The native stores an HCURSOR in
  // its external object, read out below.
  uint32_t cursor = nat("cursorCreate", {m->get(0), I(1), I(1)});
  ASSERT_NE(NIL, cursor);
  HCURSOR made = *static_cast<HCURSOR*>(EXTOBJ(VALTOPNT(cursor)));
  EXPECT_EQ(win, nat("cursorSet", {win, cursor}));
  m->drop(1);
  EXPECT_EQ(made, reinterpret_cast<HCURSOR>(GetClassLongPtrA(h, GCLP_HCURSOR)));
  // Setting a nil cursor restores the class cursor to the arrow, and a nil window makes cursorSet
  // answer nil.
  nat("cursorSet", {win, NIL});
  m->drop(1);
  EXPECT_EQ(arrow, reinterpret_cast<HCURSOR>(GetClassLongPtrA(h, GCLP_HCURSOR)));
  EXPECT_EQ(NIL, nat("cursorSet", {NIL, cursor}));
  m->drop(1);
  // cursorDestroy empties the external object's pointer. cursorSize answers a pair holding the
  // system cursor width and height.
  nat("cursorDestroy", {cursor});
  EXPECT_EQ(nullptr, EXTOBJ(VALTOPNT(cursor)));
  uint32_t size = nat("cursorSize");
  EXPECT_EQ(I(cw), TABGET(VALTOPNT(size), 0));
  EXPECT_EQ(I(chh), TABGET(VALTOPNT(size), 1));
}
