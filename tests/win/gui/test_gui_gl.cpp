// WGL contexts of WINDOW_GL windows: drawing read back before the swap,
// two windows switching, and what their destruction leaves current.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cstring>

#include "gui_fixture.h"

class GlTest : public GuiTest {
 protected:
  uint32_t glwindow(int flags = 8) {
    uint32_t win = nat("windowCreate", {I(10), I(10), I(64), I(48), I(flags), NIL});
    HDC dc;
    HGLRC rc;
    _windowGetgl(win, &dc, &rc);
    EXPECT_NE(nullptr, dc);
    EXPECT_NE(nullptr, rc);
    return win;
  }
  // The colour at the window's centre, read from the back buffer.
  unsigned centre() {
    unsigned char p[4] = {};
    glReadBuffer(GL_BACK);
    glReadPixels(32, 24, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return static_cast<unsigned>(p[0]) << 16 | p[1] << 8 | p[2];
  }
  void clear(float r, float g, float b) {
    nat("glClearColor", {F(r), F(g), F(b), F(1)});
    nat("glClear", {I(GL_COLOR_BUFFER_BIT)});
    m->drop(2);
  }
};

TEST_F(GlTest, ClearReadBackBeforeTheSwap) {
  uint32_t win = glwindow();
  HDC dc;
  HGLRC rc;
  _windowGetgl(win, &dc, &rc);
  EXPECT_EQ(rc, wglGetCurrentContext());
  // The multitexture entry points came from the context.
  EXPECT_NE(nullptr, reinterpret_cast<void*>(wglGetProcAddress("glActiveTextureARB")));
  clear(1, 0, 0);
  EXPECT_EQ(0xFF0000u, centre());
  EXPECT_EQ(win, nat("qglSwapBuffers", {win}));
  m->drop(1);
  EXPECT_EQ(I(0), nat("glActiveTextureARB", {I(0x84C0)}));
  EXPECT_EQ(static_cast<GLenum>(GL_NO_ERROR), glGetError());
}

TEST_F(GlTest, PopupFlagsNineCaptionedWithContext) {
  uint32_t parent = nat("windowCreate", {I(10), I(10), I(64), I(48), I(0), NIL});
  uint32_t pop = nat("windowCreatePopup", {parent, I(20), I(20), I(64), I(48), I(9), NIL});
  HDC dc;
  HGLRC rc;
  _windowGetgl(pop, &dc, &rc);
  EXPECT_NE(nullptr, rc);
  DWORD style = static_cast<DWORD>(GetWindowLongPtrA(_windowGetHwnd(pop), GWL_STYLE));
  EXPECT_EQ(static_cast<DWORD>(WS_CAPTION), style & WS_CAPTION);
  EXPECT_EQ(0u, style & WS_THICKFRAME);
}

TEST_F(GlTest, TwoWindowsSwitchContexts) {
  uint32_t a = glwindow();
  uint32_t b = glwindow();
  HDC da, db;
  HGLRC ra, rb;
  _windowGetgl(a, &da, &ra);
  _windowGetgl(b, &db, &rb);
  ASSERT_NE(ra, rb);
  EXPECT_EQ(rb, wglGetCurrentContext());
  clear(0, 0, 1);
  nat("qglMakeCurrent", {a});
  m->drop(1);
  EXPECT_EQ(ra, wglGetCurrentContext());
  clear(0, 1, 0);
  EXPECT_EQ(0x00FF00u, centre());
  nat("qglMakeCurrent", {b});
  m->drop(1);
  EXPECT_EQ(rb, wglGetCurrentContext());
  EXPECT_EQ(0x0000FFu, centre());
  // A window without a context leaves the current one.
  uint32_t plain = nat("windowCreate", {I(10), I(10), I(64), I(48), I(0), NIL});
  nat("qglMakeCurrent", {plain});
  EXPECT_EQ(rb, wglGetCurrentContext());
  m->drop(1);
}

TEST_F(GlTest, DestroyOrder) {
  uint32_t a = glwindow();
  uint32_t b = glwindow();
  HWND ha = _windowGetHwnd(a);
  HDC db;
  HGLRC rb;
  _windowGetgl(b, &db, &rb);
  // Destroying the window whose context is not current leaves nothing
  // current (the release makes none current), and the other still draws.
  nat("windowDestroy", {a});
  m->drop(1);
  EXPECT_FALSE(IsWindow(ha));
  HDC dc;
  HGLRC rc;
  _windowGetgl(a, &dc, &rc);
  EXPECT_EQ(nullptr, rc);
  EXPECT_EQ(nullptr, wglGetCurrentContext());
  EXPECT_EQ(I(0), nat("glClear", {I(GL_COLOR_BUFFER_BIT)}));  // nothing current: nothing called
  m->drop(1);
  nat("qglMakeCurrent", {b});
  m->drop(1);
  EXPECT_EQ(rb, wglGetCurrentContext());
  clear(1, 1, 0);
  EXPECT_EQ(0xFFFF00u, centre());
  nat("windowDestroy", {b});
  m->drop(1);
  EXPECT_EQ(nullptr, wglGetCurrentContext());
  EXPECT_TRUE(nw->contexts.empty());
  // A killed window: qglMakeCurrent and qglSwapBuffers do nothing.
  EXPECT_EQ(b, nat("qglSwapBuffers", {b}));
  m->drop(1);
}
