// A machine with the bitmap, window and OpenGL libraries on the private
// display, GL windows, bitmaps as language values, and pixels read back
// with OpenGL.
#ifndef NYD_TEST_GL_FIXTURE_H
#define NYD_TEST_GL_FIXTURE_H

#include <GL/gl.h>

#include <vector>

#include "qgl.h"
#include "qgl_objects.h"
#include "win_bitmap.h"
#include "x11_fixture.h"

inline void forgetglbitmap(Memory*, void* obj) { delete static_cast<Nydbitmap*>(obj); }

class GlTestBase : public NativeCalls<CompileTest> {
 protected:
  Winutil* wu = nullptr;
  Nydwindow* nw = nullptr;

  void SetUp() override {
    NativeCalls<CompileTest>::SetUp();
    static const ExtLib libs[] = {{nydbitmapInit, nydbitmapRelease, false},
                                  {nydwindowInit, nydwindowRelease, true},
                                  {nydglInit, nydglRelease, false},
                                  {nullptr, nullptr, false}};
    Winutil::libraries = libs;
    wu = new Winutil(0);
    ASSERT_EQ(0, wu->start(m));
    nw = wu->getnydwindow();
    ASSERT_NE(nullptr, nw);
    ASSERT_NE(nullptr, getenv("DISPLAY")) << "the display tests run on the Xvfb of the test fixture";
  }
  void TearDown() override {
    CompileTest::TearDown();
    delete wu;
  }

  uint32_t nat(const char* name, std::initializer_list<uint32_t> args = {}) { return callnative(name, args); }
  static uint32_t I(int n) { return INTTOVAL(n); }
  static uint32_t F(float f) { return floatword(f); }
  uint32_t K(const char* constant) { return sysvalue(constant); }

  // A WINDOW_GL window (left on the stack), its context current.
  uint32_t glwindow(int w, int h) {
    uint32_t win = nat("windowCreate", {I(0), I(0), I(w), I(h), I(8), NIL});
    XSync(nw->display, False);
    return win;
  }
  // Projection mapping window pixels to coordinates, origin bottom left.
  void pixelspace(int w, int h) {
    nat("glViewport", {I(0), I(0), I(w), I(h)});
    nat("glMatrixMode", {K("GL_PROJECTION")});
    nat("glLoadIdentity");
    nat("glOrtho", {F(0), F(static_cast<float>(w)), F(0), F(static_cast<float>(h)), F(-1), F(1)});
    nat("glMatrixMode", {K("GL_MODELVIEW")});
    nat("glLoadIdentity");
    m->drop(6);
  }
  void clear(float r, float g, float b) {
    nat("glClearColor", {F(r), F(g), F(b), F(1)});
    nat("glClear", {K("GL_COLOR_BUFFER_BIT")});
    m->drop(2);
  }
  // The pixel at (x, y), y from the bottom, as 0xRRGGBB.
  static unsigned pixel(int x, int y) {
    unsigned char p[4] = {0, 0, 0, 0};
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return (static_cast<unsigned>(p[0]) << 16) | (p[1] << 8) | p[2];
  }
  // A bitmap value (left on the stack) whose pixel (x, y) has the bytes
  // B, G, R, A that fill gives.
  template <class Fill>
  uint32_t bitmap(int w, int h, Fill fill) {
    Nydbitmap* b = new Nydbitmap(m, w, h);
    for (int y = 0; y < h; y++)
      for (int x = 0; x < w; x++) fill(x, y, b->row(y) + x * 4);
    EXPECT_EQ(0, m->pushExternal(b, forgetglbitmap));
    return m->get(0);
  }
  template <class T>
  static T* object(uint32_t v) {
    return static_cast<T*>(EXTOBJ(VALTOPNT(v)));
  }
};

#endif
