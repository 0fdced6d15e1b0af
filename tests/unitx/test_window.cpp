// Window creation, queries on live and gone windows, cursors and GL
// contexts, checked through a second connection.
#include "x11_fixture.h"
#include "extroots.h"
#include "unx_cursor.h"
#include "win_bitmap.h"

namespace {

class WindowTest : public XTestBase {
 protected:
  uint32_t title(const char* t) { return t ? string(t) : (m->push(NIL), NIL); }

  struct Seen {
    int x, y;
    unsigned w, h, border;
    long hintflags;
    int minw, maxw;
    std::string name;
    Window parent;
  };
  Seen seen(Window id) {
    Seen s{};
    Window root, *children = nullptr;
    unsigned depth, n;
    XGetGeometry(obs, id, &root, &s.x, &s.y, &s.w, &s.h, &s.border, &depth);
    XQueryTree(obs, id, &root, &s.parent, &children, &n);
    if (children) XFree(children);
    XSizeHints h;
    long supplied;
    if (XGetWMNormalHints(obs, id, &h, &supplied)) {
      s.hintflags = h.flags;
      s.minw = h.min_width;
      s.maxw = h.max_width;
    }
    char* name = nullptr;
    if (XFetchName(obs, id, &name) && name) {
      s.name = name;
      XFree(name);
    }
    return s;
  }
};

TEST_F(WindowTest, CreationTable) {
  uint32_t top = nat("windowCreate", {I(30), I(40), I(200), I(100), I(0), title(nullptr)});
  m->drop(1);
  EXPECT_EQ(0, m->push(top));  // keeps it on the stack for the children
  Window topid = idof(top);
  ASSERT_NE(0u, topid);
  uint32_t resizable = nat("windowCreate", {I(0), I(0), I(50), I(60), I(1), title("R")});
  m->drop(1);
  uint32_t popup = nat("windowCreatePopup", {top, I(10), I(20), I(40), I(30), I(2), title("pop")});
  m->drop(1);
  uint32_t child = nat("windowCreateChild", {top, I(5), I(6), I(20), I(10), I(4)});
  m->drop(1);
  uint32_t bare = nat("windowCreateChild", {top, I(7), I(8), I(20), I(10), I(0)});
  m->drop(1);
  XSync(nw->display, False);
  Window root = RootWindow(obs, DefaultScreen(obs));

  struct Row {
    const char* what;
    uint32_t win;
    int x, y;
    unsigned w, h, border;
    bool fixed;
    const char* name;
    Window parent;
  } rows[] = {
      {"top", top, 30, 40, 200, 100, 1, true, "Nydel", root},
      {"resizable", resizable, 0, 0, 50, 60, 1, false, "R", root},
      {"popup", popup, 40, 60, 40, 30, 1, true, "pop", root},
      {"child with border", child, 5, 6, 20, 10, 1, false, "", topid},
      {"child without border", bare, 7, 8, 20, 10, 0, false, "", topid},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    Seen s = seen(idof(r.win));
    EXPECT_EQ(r.x, s.x);
    EXPECT_EQ(r.y, s.y);
    EXPECT_EQ(r.w, s.w);
    EXPECT_EQ(r.h, s.h);
    EXPECT_EQ(r.border, s.border);
    EXPECT_EQ(r.parent, s.parent);
    EXPECT_EQ(r.name, s.name);
    if (r.parent == root) {
      EXPECT_EQ(r.fixed, (s.hintflags & (PMinSize | PMaxSize)) == (PMinSize | PMaxSize));
      EXPECT_EQ(PPosition | PWinGravity, s.hintflags & (PPosition | PWinGravity));
      if (r.fixed) {
        EXPECT_EQ(static_cast<int>(r.w), s.minw);
        EXPECT_EQ(static_cast<int>(r.w), s.maxw);
      }
    }
    EXPECT_EQ(I(static_cast<int>(r.w)), nat("windowW", {r.win}));
    EXPECT_EQ(I(static_cast<int>(r.h)), nat("windowH", {r.win}));
    m->drop(2);
  }
  // Positions: a pop-up reads relative to its parent, a child relative to
  // the root (its parent's corner, border included).
  EXPECT_EQ(I(10), nat("windowX", {popup}));
  EXPECT_EQ(I(20), nat("windowY", {popup}));
  EXPECT_EQ(I(35), nat("windowX", {child}));
  EXPECT_EQ(I(46), nat("windowY", {child}));
  m->drop(4);
  // Placement of a pop-up is relative to its parent too.
  nat("windowSetPlacement", {popup, I(1), I(2), I(33), I(22)});
  m->drop(1);
  XSync(nw->display, False);
  Seen p = seen(idof(popup));
  EXPECT_EQ(31, p.x);
  EXPECT_EQ(42, p.y);
  EXPECT_EQ(33u, p.w);
  nat("windowSetName", {top, title("renamed")});
  m->drop(1);
  XSync(nw->display, False);
  EXPECT_EQ("renamed", seen(topid).name);
}

// Every top-level and pop-up window carries its requested position, size,
// minimum and maximum in its normal hints; the flags say which of them a
// window manager is to hold to.
TEST_F(WindowTest, NormalHintsCarryTheRequestedValues) {
  uint32_t top = nat("windowCreate", {I(0), I(0), I(90), I(70), I(0), NIL});
  m->drop(1);
  ASSERT_EQ(0, m->push(top));
  struct Row {
    int flags;
    bool popup;
    bool placed;  // through windowSetPlacement after creation
    long fixed;
  } rows[] = {
      {0, false, false, PSize | PMinSize | PMaxSize}, {1, false, false, 0}, {2, false, false, PSize | PMinSize | PMaxSize},
      {3, false, false, 0}, {1, true, false, 0}, {3, false, true, 0}, {2, true, true, PSize | PMinSize | PMaxSize},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.flags * 4 + r.popup * 2 + r.placed);
    uint32_t win = r.popup ? nat("windowCreatePopup", {top, I(12), I(34), I(56), I(78), I(r.flags), NIL})
                           : nat("windowCreate", {I(12), I(34), I(56), I(78), I(r.flags), NIL});
    // Pop-ups too, since their parent is at 0, 0 of the screen.
    int x = 12, y = 34, w = 56, h = 78;
    if (r.placed) {
      nat("windowSetPlacement", {win, I(21), I(43), I(65), I(87)});
      m->drop(1);
      x = 21, y = 43, w = 65, h = 87;
    }
    XSync(nw->display, False);
    XSizeHints got{};
    long supplied = 0;
    ASSERT_NE(0, XGetWMNormalHints(obs, idof(win), &got, &supplied));
    EXPECT_EQ(PPosition | PWinGravity | r.fixed, got.flags);
    EXPECT_EQ(x, got.x);
    EXPECT_EQ(y, got.y);
    EXPECT_EQ(w, got.width);
    EXPECT_EQ(h, got.height);
    EXPECT_EQ(w, got.min_width);
    EXPECT_EQ(h, got.min_height);
    EXPECT_EQ(w, got.max_width);
    EXPECT_EQ(h, got.max_height);
    EXPECT_EQ(StaticGravity, got.win_gravity);
    m->drop(1);
  }
}

// A side below 1 or above 32767 (nil reads 0) is refused before the
// server sees it: the creating natives answer nil and make no window, no
// value and no root, and a placement leaves the window's place, size and
// hints as they were; no request fails on the way.
TEST_F(WindowTest, SizesOutOfRangeMakeNothing) {
  const uint32_t bad[] = {NIL, I(0), I(-5), I(32768), I(40000)};
  // The first native of all, refused, does not even open the connection.
  EXPECT_EQ(NIL, nat("windowCreate", {I(0), I(0), I(0), I(10), I(0), NIL}));
  m->drop(1);
  EXPECT_EQ(nullptr, nw->display);
  uint32_t parent = nat("windowCreate", {I(0), I(0), I(200), I(100), I(0), NIL});
  m->drop(1);
  ASSERT_EQ(0, m->push(parent));
  XSync(nw->display, False);
  auto children = [&](Window id) {
    Window root, up, *list = nullptr;
    unsigned n = 0;
    XQueryTree(obs, id, &root, &up, &list, &n);
    if (list) XFree(list);
    return n;
  };
  Window root = RootWindow(obs, DefaultScreen(obs));
  unsigned toplevels = children(root);
  std::string trace = messages(-1, [&] {
    for (uint32_t v : bad) {
      for (int asheight = 0; asheight < 2; asheight++) {
        SCOPED_TRACE(testing::Message() << (v == NIL ? "nil" : std::to_string(VALTOINT(v)))
                                        << (asheight ? " as height" : " as width"));
        uint32_t w = asheight ? I(30) : v, h = asheight ? v : I(30);
        EXPECT_EQ(NIL, nat("windowCreate", {I(0), I(0), w, h, I(0), NIL}));
        EXPECT_EQ(NIL, nat("windowCreatePopup", {parent, I(0), I(0), w, h, I(0), NIL}));
        EXPECT_EQ(NIL, nat("windowCreateChild", {parent, I(0), I(0), w, h, I(0)}));
        m->drop(3);
      }
    }
    XSync(nw->display, False);
  });
  EXPECT_EQ(std::string::npos, trace.find("X11 error")) << trace;
  EXPECT_EQ(std::string::npos, trace.find("visual=")) << trace;
  EXPECT_EQ(toplevels, children(root));
  EXPECT_EQ(0u, children(idof(parent)));

  // Placements of a resizable window at 12, 34, 56 x 78.
  uint32_t win = nat("windowCreate", {I(12), I(34), I(56), I(78), I(1), NIL});
  m->drop(1);
  ASSERT_EQ(0, m->push(win));
  XSync(nw->display, False);
  Seen before = seen(idof(win));
  XSizeHints hints{};
  long supplied = 0;
  ASSERT_NE(0, XGetWMNormalHints(obs, idof(win), &hints, &supplied));
  trace = messages(-1, [&] {
    for (uint32_t v : bad) {
      for (int asheight = 0; asheight < 2; asheight++) {
        SCOPED_TRACE(testing::Message() << (v == NIL ? "nil" : std::to_string(VALTOINT(v)))
                                        << (asheight ? " as height" : " as width"));
        EXPECT_EQ(win, nat("windowSetPlacement", {win, I(40), I(50), asheight ? I(30) : v, asheight ? v : I(30)}));
        m->drop(1);
        XSync(nw->display, False);
        Seen after = seen(idof(win));
        EXPECT_EQ(before.x, after.x);
        EXPECT_EQ(before.y, after.y);
        EXPECT_EQ(before.w, after.w);
        EXPECT_EQ(before.h, after.h);
        XSizeHints now{};
        ASSERT_NE(0, XGetWMNormalHints(obs, idof(win), &now, &supplied));
        EXPECT_EQ(hints.x, now.x);
        EXPECT_EQ(hints.width, now.width);
        EXPECT_EQ(hints.height, now.height);
        EXPECT_EQ(hints.max_width, now.max_width);
      }
    }
  });
  EXPECT_EQ(std::string::npos, trace.find("X11 error")) << trace;

  // The edges are taken.
  uint32_t edge = nat("windowCreateChild", {parent, I(0), I(0), I(1), I(32767), I(0)});
  EXPECT_EQ(I(1), nat("windowW", {edge}));
  EXPECT_EQ(I(32767), nat("windowH", {edge}));
  m->drop(3);
  EXPECT_EQ(win, nat("windowSetPlacement", {win, I(40), I(50), I(32767), I(1)}));
  m->drop(1);
  XSync(nw->display, False);
  Seen placed = seen(idof(win));
  EXPECT_EQ(40, placed.x);
  EXPECT_EQ(32767u, placed.w);
  EXPECT_EQ(1u, placed.h);

  // Only the three windows made hold roots.
  for (uint32_t made : {edge, win, parent}) {
    nat("windowDestroy", {made});
    m->drop(1);
  }
  EXPECT_TRUE(m->util->extroots->empty());
}

// The walk to the root goes up 10 windows at most: a child deeper than
// that reads -1, as the walk gives it; one that is gone reads nil.
TEST_F(WindowTest, DeepChildrenReadMinusOne) {
  uint32_t top = nat("windowCreate", {I(100), I(50), I(300), I(300), I(0), NIL});
  m->drop(1);
  ASSERT_EQ(0, m->push(top));
  // Children nested one in another, each at (1, 2) in its parent.
  std::vector<uint32_t> chain = {top};
  for (int depth = 2; depth <= 11; depth++) {
    uint32_t child = nat("windowCreateChild", {chain.back(), I(1), I(2), I(20), I(20), I(0)});
    m->drop(1);
    ASSERT_EQ(0, m->push(child));
    chain.push_back(child);
  }
  XSync(nw->display, False);
  // chain[i] is i + 1 windows below the root.
  for (size_t i = 0; i < chain.size(); i++) {
    SCOPED_TRACE(i + 1);
    bool reached = i + 1 < 10;
    EXPECT_EQ(I(reached ? 100 + static_cast<int>(i) : -1), nat("windowX", {chain[i]}));
    EXPECT_EQ(I(reached ? 50 + 2 * static_cast<int>(i) : -1), nat("windowY", {chain[i]}));
    m->drop(2);
  }
  // A pop-up over a deep window is placed and read against the -1, -1 its
  // parent's walk gives.
  uint32_t popup = nat("windowCreatePopup", {chain.back(), I(30), I(40), I(20), I(20), I(0), NIL});
  XSync(nw->display, False);
  EXPECT_EQ(I(30), nat("windowX", {popup}));
  EXPECT_EQ(I(40), nat("windowY", {popup}));
  m->drop(3);
  nat("windowDestroy", {top});
  m->drop(1);
  EXPECT_EQ(NIL, nat("windowX", {chain.back()}));
  EXPECT_EQ(NIL, nat("windowY", {chain.back()}));
}

TEST_F(WindowTest, GoneWindowsAnswerNil) {
  uint32_t top = nat("windowCreate", {I(0), I(0), I(50), I(50), I(0), title("t")});
  uint32_t child = nat("windowCreateChild", {top, I(1), I(1), I(10), I(10), I(0)});
  // Destroying the parent takes the child's X window along; its value holds
  // the old id until its DestroyNotify is handled.
  nat("windowDestroy", {top});
  m->drop(1);
  EXPECT_EQ(0u, idof(top));
  const char* queries[] = {"windowW", "windowH", "windowX", "windowY"};
  for (uint32_t win : {top, child, NIL}) {
    for (const char* q : queries) {
      EXPECT_EQ(NIL, nat(q, {win})) << q;
      m->drop(1);
    }
  }
  // Actions on the vanished child: X errors are logged, the process lives.
  std::string trace = messages(4, [&] {
    EXPECT_EQ(child, nat("windowFocus", {child}));
    EXPECT_EQ(child, nat("windowSetPlacement", {child, I(0), I(0), I(5), I(5)}));
    m->drop(2);
    XSync(nw->display, False);
  });
  EXPECT_NE(std::string::npos, trace.find("X11 error")) << trace;
  // Nil parents and gone parents make nothing.
  EXPECT_EQ(NIL, nat("windowCreatePopup", {top, I(0), I(0), I(5), I(5), I(0), NIL}));
  EXPECT_EQ(NIL, nat("windowCreateChild", {NIL, I(0), I(0), I(5), I(5), I(0)}));
}

// The server's DestroyNotify of a child that went with its parent releases
// its value as a kill would: GL context, info block, root.
TEST_F(WindowTest, ChildGoneWithItsParentIsReleased) {
  uint32_t top = nat("windowCreate", {I(0), I(0), I(50), I(50), I(0), NIL});
  uint32_t child = nat("windowCreateChild", {top, I(1), I(1), I(10), I(10), I(WINDOW_GL_FLAG)});
  Window id = idof(child);
  ASSERT_NE(0u, id);
  ASSERT_EQ(1u, nw->contexts.size());
  nat("windowDestroy", {top});
  m->drop(1);
  pump([&] { return idof(child) == 0; });
  EXPECT_EQ(0u, idof(child));
  EXPECT_EQ(NIL, nat("windowW", {child}));
  m->drop(1);
  EXPECT_TRUE(nw->contexts.empty());
  EXPECT_EQ(NIL, m->util->extroots->searchextroot(nw->windowkind, static_cast<uint32_t>(id)));
  EXPECT_TRUE(m->util->extroots->empty());
}

TEST_F(WindowTest, QueriesOfTheScreen) {
  uint32_t s = nat("screenSize");
  EXPECT_EQ(I(DisplayWidth(obs, 0)), TABGET(VALTOPNT(s), 0));
  EXPECT_EQ(I(DisplayHeight(obs, 0)), TABGET(VALTOPNT(s), 1));
  XTestFakeMotionEvent(obs, 0, 123, 45, CurrentTime);
  XTestFakeKeyEvent(obs, XKeysymToKeycode(obs, XK_Shift_L), True, CurrentTime);
  XTestFakeKeyEvent(obs, XKeysymToKeycode(obs, XK_Control_L), True, CurrentTime);
  XSync(obs, False);
  uint32_t p = nat("mousePosition");
  EXPECT_EQ(I(123), TABGET(VALTOPNT(p), 0));
  EXPECT_EQ(I(45), TABGET(VALTOPNT(p), 1));
  EXPECT_EQ(I(5), nat("keyboardState"));
  XTestFakeKeyEvent(obs, XKeysymToKeycode(obs, XK_Shift_L), False, CurrentTime);
  XTestFakeKeyEvent(obs, XKeysymToKeycode(obs, XK_Control_L), False, CurrentTime);
  XSync(obs, False);
  EXPECT_EQ(I(0), nat("keyboardState"));
}

void forgetbitmap(Memory*, void* obj) { delete static_cast<Nydbitmap*>(obj); }

TEST_F(WindowTest, CursorsFromBitmaps) {
  // Blue everywhere, red nowhere: an all-black cursor; 16 x 16 is refused.
  Nydbitmap* small = new Nydbitmap(m, 16, 16);
  ASSERT_EQ(0, m->pushExternal(small, forgetbitmap));
  uint32_t sb = m->pull();
  EXPECT_EQ(NIL, nat("cursorCreate", {sb, I(0), I(0)}));
  Nydbitmap* big = new Nydbitmap(m, 32, 32);
  big->erase(0x0000FF);
  ASSERT_EQ(0, m->pushExternal(big, forgetbitmap));
  uint32_t bb = m->pull();
  uint32_t cur = nat("cursorCreate", {bb, I(3), I(4)});
  ASSERT_NE(NIL, cur);
  uint32_t win = nat("windowCreate", {I(0), I(0), I(40), I(40), I(0), NIL});
  EXPECT_EQ(win, nat("cursorSet", {win, cur}));
  EXPECT_EQ(win, nat("cursorSet", {win, NIL}));
  std::string trace = messages(4, [&] { EXPECT_EQ(cur, nat("cursorDestroy", {cur})); });
  EXPECT_NE(std::string::npos, trace.find("Forget cursor")) << trace;
  // A destroyed cursor clears the window's cursor; destroying it again is
  // nothing.
  EXPECT_EQ(win, nat("cursorSet", {win, cur}));
  EXPECT_EQ(cur, nat("cursorDestroy", {cur}));
  EXPECT_EQ(NIL, nat("cursorCreate", {NIL, I(0), I(0)}));
  uint32_t size = nat("cursorSize");
  EXPECT_EQ(I(32), TABGET(VALTOPNT(size), 0));
  XSync(nw->display, False);
}

// A top-level window's (x, y) is the corner of its border of one pixel,
// white, black for a GL window: the inside starts at (x + 1, y + 1) of the
// screen (no window manager on the test display).
TEST_F(WindowTest, TheInsideLiesWithinABorderOfOnePixel) {
  const int x = 40, y = 50, w = 16, h = 12, glx = 80;
  uint32_t plain = nat("windowCreate", {I(x), I(y), I(w), I(h), I(0), NIL});
  uint32_t bitmap = nat("bitmapCreate", {I(w), I(h)});
  nat("bitmapErase", {bitmap, I(0xFF0000)});
  nat("bitmapToWindow", {plain, I(0), I(0), bitmap, I(0), I(0), NIL, NIL});
  uint32_t gl = nat("windowCreate", {I(glx), I(y), I(w), I(h), I(8), NIL});
  glClearColor(0, 1, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glXSwapBuffers(nw->display, idof(gl));
  glXWaitGL();
  XSync(nw->display, False);
  EXPECT_EQ(I(x), nat("windowX", {plain}));
  EXPECT_EQ(I(y), nat("windowY", {plain}));
  XImage* im = XGetImage(obs, RootWindow(obs, DefaultScreen(obs)), 0, 0, glx + w + 2, y + h + 2, AllPlanes, ZPixmap);
  ASSERT_NE(nullptr, im);
  auto at = [&](int px, int py) { return XGetPixel(im, px, py) & 0xFFFFFF; };
  struct Case {
    int left;
    unsigned long border, inside;
  } cases[] = {{x, 0xFFFFFF, 0xFF0000}, {glx, 0, 0x00FF00}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.left);
    // The four corners of the border, then those of the inside.
    for (int dx : {0, w + 1})
      for (int dy : {0, h + 1}) EXPECT_EQ(c.border, at(c.left + dx, y + dy)) << dx << " " << dy;
    for (int dx : {1, w})
      for (int dy : {1, h}) EXPECT_EQ(c.inside, at(c.left + dx, y + dy)) << dx << " " << dy;
  }
  XDestroyImage(im);
}

TEST_F(WindowTest, GlWindowsGetAContextAndReleaseIt) {
  uint32_t gl = NIL, plain = NIL;
  std::string out = messages(4, [&] {
    gl = nat("windowCreate", {I(0), I(0), I(64), I(64), I(8), NIL});
    m->drop(1);
    ASSERT_EQ(0, m->push(gl));
    plain = nat("windowCreate", {I(0), I(0), I(64), I(64), I(0), NIL});
    m->drop(1);
  });
  // One trace line a window, among the others: the GL window's visual, then
  // 0 for the plain one.
  std::string visuals;
  for (size_t at = out.find("visual="); at != std::string::npos; at = out.find("visual=", at + 1))
    visuals += out.substr(at, out.find('\n', at) - at + 1);
  size_t second = visuals.find('\n') + 1;
  EXPECT_EQ("visual=0\n", visuals.substr(second)) << out;
  EXPECT_NE("visual=0\n", visuals.substr(0, second)) << "a GL window needs a GL visual: " << out;
  GLXContext ctx;
  _windowGetgl(nw, gl, &ctx);
  ASSERT_NE(nullptr, ctx);
  EXPECT_EQ(ctx, glXGetCurrentContext());
  _windowGetgl(nw, plain, &ctx);
  EXPECT_EQ(nullptr, ctx);
  // A pop-up over the GL window copies its visual and colormap.
  std::string trace = messages(4, [&] {
    uint32_t popup = nat("windowCreatePopup", {gl, I(5), I(5), I(20), I(20), I(0), NIL});
    XSync(nw->display, False);
    EXPECT_EQ(I(20), nat("windowW", {popup}));
    m->drop(2);
  });
  EXPECT_EQ(std::string::npos, trace.find("X11 error")) << trace;
  nat("windowDestroy", {gl});
  m->drop(1);
  EXPECT_EQ(nullptr, glXGetCurrentContext());
  EXPECT_TRUE(nw->contexts.empty());
}

}  // namespace
