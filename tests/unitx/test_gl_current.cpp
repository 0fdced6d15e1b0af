// The current context as the machine notes it: the GL natives read the
// note, never GLX (whose query costs a system call), so the note must follow
// every change the machine makes: creation, qglMakeCurrent, destruction,
// the close request, the window going with its parent, the machine's stop
// and the library's release.
#include <functional>

#include "extroots.h"
#include "gl_fixture.h"
#include "glx_probe.h"
#include "util.h"

namespace {

class GlCurrentTest : public GlTestBase {
 protected:
  bool torndown = false;
  void TearDown() override {
    if (!torndown) GlTestBase::TearDown();
  }

  GLXContext ctxof(uint32_t win) {
    GLXContext c;
    _windowGetgl(nw, win, &c);
    return c;
  }
  // A window at (x, 0), left on the stack; flags 8 for GL.
  uint32_t window(int x, int flags) {
    uint32_t win = nat("windowCreate", {I(x), I(0), I(32), I(32), I(flags), NIL});
    XSync(nw->display, False);
    return win;
  }
  // Clears whatever context is current, through the natives.
  void draw(float r, float g, float b) {
    clear(r, g, b);
    nat("glFlush");
    m->drop(1);
  }
  // Handles the machine's events until done holds (2 s at most).
  template <class F>
  void pump(F done) {
    for (int t = 0; t < 2000 && !done(); t += 5) {
      XSync(nw->display, False);
      x11Event(0, nw, 0);
      usleep(5000);
    }
  }
  // The pixel (2, 2) of the window on the screen, as 0xRRGGBB, once its
  // buffers are swapped.
  unsigned shown(uint32_t win) {
    nat("qglSwapBuffers", {win});
    m->drop(1);
    XSync(nw->display, False);
    XImage* im = XGetImage(nw->display, _windowGetHwnd(win), 2, 2, 1, 1, AllPlanes, ZPixmap);
    if (!im) return 0xDEAD;
    unsigned p = static_cast<unsigned>(XGetPixel(im, 0, 0)) & 0xFFFFFF;
    XDestroyImage(im);
    return p;
  }
};

// After every change, the note is what GLX has, and the natives act on it
// alone: a texture made now belongs to the noted context.
TEST_F(GlCurrentTest, TheNoteFollowsEveryChange) {
  uint32_t a = NIL, b = NIL, plain = NIL, top = NIL, child = NIL, e = NIL, f = NIL;
  const GLXContext same = reinterpret_cast<GLXContext>(1);  // whatever GLX keeps
  struct Step {
    const char* what;
    std::function<void()> act;
    std::function<GLXContext()> want;
  } steps[] = {
      {"a GL window", [&] { a = window(0, 8); }, [&] { return ctxof(a); }},
      {"a second one", [&] { b = window(40, 8); }, [&] { return ctxof(b); }},
      {"a plain window", [&] { plain = window(80, 0); }, [&] { return ctxof(b); }},
      {"make a current", [&] { nat("qglMakeCurrent", {a}); }, [&] { return ctxof(a); }},
      {"make the plain one current", [&] { nat("qglMakeCurrent", {plain}); }, [&] { return ctxof(a); }},
      {"make nil current", [&] { nat("qglMakeCurrent", {NIL}); }, [&] { return ctxof(a); }},
      {"destroy b, not current", [&] { nat("windowDestroy", {b}); }, [&] { return ctxof(a); }},
      {"make the killed b current", [&] { nat("qglMakeCurrent", {b}); }, [&] { return ctxof(a); }},
      {"destroy a, current", [&] { nat("windowDestroy", {a}); }, [] { return GLXContext(nullptr); }},
      {"make the killed a current", [&] { nat("qglMakeCurrent", {a}); }, [] { return GLXContext(nullptr); }},
      {"a GL child", [&] {
         top = window(120, 0);
         child = nat("windowCreateChild", {top, I(1), I(1), I(16), I(16), I(8)});
       }, [&] { return ctxof(child); }},
      {"its parent destroyed, the child made current before the server says so", [&] {
         nat("windowDestroy", {top});
         XSync(nw->display, False);
         nat("qglMakeCurrent", {child});
       }, [&] { return same; }},
      {"the child's end handled", [&] { pump([&] { return _windowGetHwnd(child) == 0; }); },
       [] { return GLXContext(nullptr); }},
      {"a GL window closed by the user", [&] {
         e = window(160, 8);
         ASSERT_EQ(ctxof(e), _windowCurrentGL());
         XEvent ev{};
         ev.type = ClientMessage;
         ev.xclient.window = _windowGetHwnd(e);
         ev.xclient.format = 32;
         nw->handleevent(&ev);
         ASSERT_EQ(0u, _windowGetHwnd(e));
       }, [] { return GLXContext(nullptr); }},
      {"a GL window, then the machine's stop", [&] {
         f = window(200, 8);
         ASSERT_EQ(ctxof(f), _windowCurrentGL());
         m->util->extroots->stop();
         ASSERT_EQ(0u, _windowGetHwnd(f));
       }, [] { return GLXContext(nullptr); }},
  };
  int base = m->getstackused();
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    s.act();
    if (HasFatalFailure()) return;
    XSync(nw->display, False);
    GLXContext want = s.want();
    EXPECT_EQ(glXGetCurrentContext(), _windowCurrentGL());
    if (want != same) {
      EXPECT_EQ(want, _windowCurrentGL());
    }
    // The natives follow the note, and answer as usual without a context.
    uint32_t tex = nat("glGenTextures");
    EXPECT_EQ(static_cast<void*>(_windowCurrentGL()), object<qglTexture>(tex)->context);
    EXPECT_EQ(_windowCurrentGL() != nullptr, object<qglTexture>(tex)->name != 0);
    EXPECT_EQ(I(0), nat("glNormal3f", {F(0), F(0), F(1)}));
    EXPECT_EQ(I(0), nat("glClear", {K("GL_COLOR_BUFFER_BIT")}));
    // The values stay on the stack, out of the collector's reach.
    m->drop(m->getstackused() - base);
    for (uint32_t w : {a, b, plain, top, child, e, f})
      if (w != NIL) {
        EXPECT_EQ(0, m->push(w));
      }
  }
}

// Drawing lands in the window last made current, whatever was destroyed
// since; once the current window is gone nothing is drawn anywhere.
TEST_F(GlCurrentTest, DrawingGoesToTheWindowMadeCurrent) {
  uint32_t a = window(0, 8);
  uint32_t b = window(40, 8);
  nat("qglMakeCurrent", {a});
  draw(1, 0, 0);
  EXPECT_EQ(0xFF0000u, shown(a));
  nat("qglMakeCurrent", {b});
  draw(0, 0, 1);
  EXPECT_EQ(0x0000FFu, shown(b));
  EXPECT_EQ(0xFF0000u, shown(a));
  // Destroying the window that is not current leaves a drawing.
  nat("qglMakeCurrent", {a});
  uint32_t c = window(80, 8);
  nat("qglMakeCurrent", {a});
  nat("windowDestroy", {c});
  draw(0, 1, 0);
  EXPECT_EQ(0x00FF00u, shown(a));
  EXPECT_EQ(0x0000FFu, shown(b));
  // Destroying the current one leaves no context: b's image stays.
  nat("windowDestroy", {a});
  ASSERT_EQ(nullptr, _windowCurrentGL());
  draw(1, 1, 1);
  nat("qglMakeCurrent", {b});
  EXPECT_EQ(0x0000FFu, pixel(2, 2));
  EXPECT_EQ(0x0000FFu, shown(b));
}

// The natives never ask GLX for the current context: a loop of them, as a
// program draws, makes no such call.
TEST_F(GlCurrentTest, GlNativesNeverAskGlx) {
  window(0, 8);
  ok(R"(
fun draw n = if n == 0 then 0 else (
  glBegin GL_TRIANGLES; glNormal3f 0.0 0.0 1.0; glColor3f 1.0 0.0 0.0; glVertex3f 0.0 0.0 0.0; glEnd;
  glEnable GL_LIGHTING; glDisable GL_LIGHTING; draw n - 1);;
fun objects x =
  let glGenTextures -> t in let glGenLists -> l in let bitmapCreate 4 4 -> b in (
  glBindTexture GL_TEXTURE_2D t; glTexImage2D t GL_TEXTURE_2D 0 GL_RGBA 0 b;
  glNewList l GL_COMPILE; glEndList; glCallList l;
  glDrawPixels b 0 0 nil nil; glFeedbackBuffer GL_3D 16; glRenderMode GL_RENDER);;
)");
  long before = glxprobe::asked();
  EXPECT_EQ(0, calli("draw", {100}));
  EXPECT_EQ(0, calli("objects", {0}));
  EXPECT_EQ(before, glxprobe::asked());
}

// A context still current when the window library goes (its window was
// never registered, so the machine's stop did not kill it) is released:
// the next machine of the process would draw into it.
TEST_F(GlCurrentTest, TheLibrarysReleaseLeavesNoContextCurrent) {
  uint32_t win = window(0, 8);
  GLXContext ctx = ctxof(win);
  ASSERT_NE(nullptr, ctx);
  Window id = _windowGetHwnd(win);
  Display* d = nw->display;
  ASSERT_EQ(0, m->util->extroots->removeextroot(nw->windowkind, static_cast<uint32_t>(id)));
  GlTestBase::TearDown();
  torndown = true;
  EXPECT_EQ(nullptr, _windowCurrentGL());
  EXPECT_EQ(nullptr, glXGetCurrentContext());
  // The connection outlives the library.
  glXDestroyContext(d, ctx);
  XDestroyWindow(d, id);
  XSync(d, False);
}

}  // namespace
