// The OpenGL natives on a WINDOW_GL window of the private display (Mesa's
// software renderer), read back with OpenGL.
#include <cstring>

#include "gl_fixture.h"

// The scratch pixel buffer the glDrawPixels native fills, reached directly so the tests can check
// its size in bytes (columns * rows * 4) and whether a later call keeps the same allocation.
extern unsigned char* qglBuffer;
extern size_t qglBufferLen;

namespace {

// All setup and helpers come from GlTestBase; this fixture only gives the tests of this file their
// own suite name.
class GlTest : public GlTestBase {};

// Distinct names may share one value: GL_COLOR_BUFFER_BIT and GL_LIGHT0 are both 0x4000.
TEST_F(GlTest, TableConstantsAndTypes) {
  struct {
    const char* name;
    int value;
  } rows[] = {{"GL_COLOR_BUFFER_BIT", 0x4000}, {"GL_LIGHT0", 0x4000},        {"GL_LIGHT7", 0x4007},
              {"GL_TEXTURE0_ARB", 0x84C0},     {"GL_TEXTURE1_ARB", 0x84C1},  {"GL_POINT_TOKEN", 0x0701},
              {"GL_4D_COLOR_TEXTURE", 0x0604}, {"GL_FEEDBACK", 0x1C01},      {"GL_RENDER", 0x1C00},
              {"GL_ONE_MINUS_SRC_COLOR", 0x0301}, {"GL_TRIANGLES", 4}};
  for (auto& r : rows) EXPECT_EQ(I(r.value), K(r.name)) << r.name;
  // The source uses the natives with their argument counts and types; none of these functions is
  // called in this test.
  ok(R"(
fun textures b = let glGenTextures -> t in (glBindTexture GL_TEXTURE_2D t; glTexImage2D t GL_TEXTURE_2D 0 GL_RGBA 0 b; t);;
fun lists x = let glGenLists -> l in (glNewList l GL_COMPILE; glEndList; glCallList l);;
fun feedback x = glFeedbackBufferGet glFeedbackBuffer GL_3D 16 0;;
fun win w = qglSwapBuffers qglMakeCurrent w;;
fun wrappers x = glLightfv GL_LIGHT0 GL_DIFFUSE 1.0 1.0 1.0 1.0; glRenderMode GL_RENDER; glOrtho 0.0 1.0 0.0 1.0 0.0 1.0;;
)");
}

// A green quad from (16, 16) to (48, 48) over a red clear: (32, 32) lies inside, while (8, 32) and
// (32, 56) lie outside on the left and above.
TEST_F(GlTest, ClearQuadAndSwap) {
  uint32_t win = glwindow(64, 64);
  pixelspace(64, 64);
  clear(1, 0, 0);
  EXPECT_EQ(0xFF0000u, pixel(0, 0));
  nat("glColor3f", {F(0), F(1), F(0)});
  nat("glBegin", {K("GL_QUADS")});
  nat("glVertex2f", {F(16), F(16)});
  nat("glVertex2f", {F(48), F(16)});
  nat("glVertex2f", {F(48), F(48)});
  nat("glVertex2f", {F(16), F(48)});
  EXPECT_EQ(I(0), nat("glEnd"));
  nat("glFlush");
  // Every native leaves its result on the stack: glColor3f, glBegin, four glVertex2f, glEnd and
  // glFlush make 8.
  m->drop(8);
  EXPECT_EQ(0x00FF00u, pixel(32, 32));
  EXPECT_EQ(0xFF0000u, pixel(8, 32));
  EXPECT_EQ(0xFF0000u, pixel(32, 56));
  // qglSwapBuffers answers with the window it was given, and nil with nil.
  EXPECT_EQ(win, nat("qglSwapBuffers", {win}));
  EXPECT_EQ(NIL, nat("qglSwapBuffers", {NIL}));
  EXPECT_EQ(NIL, nat("qglMakeCurrent", {NIL}));
}

// Arguments reach OpenGL in language order, ints shifted, floats as their
// bits, nil ints as 0.
TEST_F(GlTest, WrappersPassTheirArguments) {
  glwindow(32, 32);
  // The nil first argument reaches glViewport as 0, which vp[0] shows.
  nat("glViewport", {NIL, I(2), I(30), I(28)});
  GLint vp[4];
  glGetIntegerv(GL_VIEWPORT, vp);
  EXPECT_EQ(0, vp[0]);
  EXPECT_EQ(2, vp[1]);
  EXPECT_EQ(30, vp[2]);
  EXPECT_EQ(28, vp[3]);

  struct Row {
    const char* native;
    std::vector<uint32_t> args;
    GLenum query;  // glGetFloatv, or 0: glGetLightfv / glGetMaterialfv below
    float want[4];
  } rows[] = {
      {"glClearColor", {F(0.25f), F(0.5f), F(0.75f), F(1)}, GL_COLOR_CLEAR_VALUE, {0.25f, 0.5f, 0.75f, 1}},
      {"glDepthRange", {F(0.25f), F(0.75f)}, GL_DEPTH_RANGE, {0.25f, 0.75f, 0, 0}},
      {"glColor4f", {F(0.5f), F(0.25f), F(1), F(0.75f)}, GL_CURRENT_COLOR, {0.5f, 0.25f, 1, 0.75f}},
      {"glLineWidth", {F(3)}, GL_LINE_WIDTH, {3, 0, 0, 0}},
      {"glPointSize", {F(5)}, GL_POINT_SIZE, {5, 0, 0, 0}},
      {"glNormal3f", {F(0), F(1), F(0.5f)}, GL_CURRENT_NORMAL, {0, 1, 0.5f, 0}},
      {"glTexCoord2f", {F(0.25f), F(0.5f)}, GL_CURRENT_TEXTURE_COORDS, {0.25f, 0.5f, 0, 1}},
      {"glLightModelfv", {K("GL_LIGHT_MODEL_AMBIENT"), F(0.1f), F(0.2f), F(0.3f), F(0.4f)},
       GL_LIGHT_MODEL_AMBIENT, {0.1f, 0.2f, 0.3f, 0.4f}},
      {"glFogf", {K("GL_FOG_START"), F(2.5f)}, GL_FOG_START, {2.5f, 0, 0, 0}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.native);
    // The natives are run by hand here, pushing the arguments and calling nativecode, so the
    // single result can be pulled and the stack stays level from row to row.
    for (uint32_t a : r.args) ASSERT_EQ(0, m->push(a));
    ASSERT_EQ(0, nativecode(r.native));
    EXPECT_EQ(I(0), m->pull());
    float got[4] = {0, 0, 0, 0};
    glGetFloatv(r.query, got);
    // The number of floats glGetFloatv writes for each query: 1 for line width, point size and fog
    // start, 2 for depth range, 3 for the normal and 4 otherwise. The texture coordinate row wants
    // (0.25, 0.5, 0, 1) because glTexCoord2f leaves r at 0 and q at 1.
    int n = (r.query == GL_LINE_WIDTH || r.query == GL_POINT_SIZE || r.query == GL_FOG_START) ? 1
            : r.query == GL_DEPTH_RANGE                                                        ? 2
                                                                                               : 4;
    if (r.query == GL_CURRENT_NORMAL) n = 3;
    for (int i = 0; i < n; i++) EXPECT_FLOAT_EQ(r.want[i], got[i]) << i;
  }

  // The four floats follow the light and parameter names in place of an array.
  nat("glLightfv", {K("GL_LIGHT1"), K("GL_DIFFUSE"), F(0.5f), F(0.25f), F(0.125f), F(1)});
  nat("glMaterialfv", {K("GL_FRONT"), K("GL_AMBIENT"), F(0.75f), F(0.5f), F(0.25f), F(0.5f)});
  float light[4], mat[4];
  glGetLightfv(GL_LIGHT1, GL_DIFFUSE, light);
  glGetMaterialfv(GL_FRONT, GL_AMBIENT, mat);
  EXPECT_FLOAT_EQ(0.125f, light[2]);
  EXPECT_FLOAT_EQ(0.5f, light[0]);
  EXPECT_FLOAT_EQ(0.75f, mat[0]);
  EXPECT_FLOAT_EQ(0.5f, mat[3]);

  nat("glActiveTextureARB", {K("GL_TEXTURE1_ARB")});
  nat("glMultiTexCoord2fARB", {K("GL_TEXTURE1_ARB"), F(0.75f), F(0.125f)});
  float tc[4];
  glGetFloatv(GL_CURRENT_TEXTURE_COORDS, tc);
  EXPECT_FLOAT_EQ(0.75f, tc[0]);
  EXPECT_FLOAT_EQ(0.125f, tc[1]);
  GLint unit = 0;
  glGetIntegerv(GL_ACTIVE_TEXTURE, &unit);
  // 0x84C1 is GL_TEXTURE1_ARB, as the constant table above checks.
  EXPECT_EQ(0x84C1, unit);
  // Puts unit 0 back as the active texture unit for the rest of the test.
  nat("glActiveTextureARB", {K("GL_TEXTURE0_ARB")});

  nat("glEnable", {K("GL_BLEND")});
  EXPECT_TRUE(glIsEnabled(GL_BLEND));
  nat("glDisable", {K("GL_BLEND")});
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  nat("glBlendFunc", {K("GL_SRC_ALPHA"), K("GL_ONE_MINUS_SRC_ALPHA")});
  GLint src = 0, dst = 0;
  glGetIntegerv(GL_BLEND_SRC, &src);
  glGetIntegerv(GL_BLEND_DST, &dst);
  EXPECT_EQ(GL_SRC_ALPHA, src);
  EXPECT_EQ(GL_ONE_MINUS_SRC_ALPHA, dst);
  // None of the calls above left an OpenGL error.
  EXPECT_EQ(static_cast<GLenum>(GL_NO_ERROR), glGetError());
}

// x, y, w and h pick a region of the bitmap, clipped to its bounds, with nil giving the full side.
// The region is always drawn at the raster position. For example, "right part" asks for columns
// 60..159 and rows 10..29; the columns clip to 60..99, so 40 x 20 pixels are drawn.
TEST_F(GlTest, DrawPixelsClipsAndStandsUpright) {
  glwindow(128, 64);
  pixelspace(128, 64);
  // Read back as 0xRRGGBB, a pixel shows 200 (0xC8) as red, its row as green and its column as
  // blue.
  uint32_t b = bitmap(100, 50, [](int x, int y, unsigned char* p) {
    p[0] = static_cast<unsigned char>(x);
    p[1] = static_cast<unsigned char>(y);
    p[2] = 200;
    p[3] = 255;
  });
  // Places the raster position at the bottom-left window pixel, which pixel(0, 0) reads.
  nat("glRasterPos2f", {F(0), F(0)});
  m->drop(1);
  struct Row {
    const char* what;
    uint32_t x, y, w, h;
    int cols, rows;  // drawn region, 0 when nothing is drawn
    int col0, row0;  // bitmap pixel at the raster position (bottom left)
  } rows[] = {
      {"whole", I(0), I(0), NIL, NIL, 100, 50, 0, 49},
      {"left edge cut", I(-10), I(0), NIL, NIL, 90, 50, 0, 49},
      {"right part", I(60), I(10), I(100), I(20), 40, 20, 60, 29},
      {"top cut", I(0), I(-45), I(3), NIL, 3, 5, 0, 4},
      {"beyond the right", I(100), I(0), NIL, NIL, 0, 0, 0, 0},
      {"beyond the bottom", I(0), I(50), NIL, NIL, 0, 0, 0, 0},
      {"negative width", I(0), I(0), I(-5), NIL, 0, 0, 0, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    clear(0, 0, 0);
    // A row that draws nothing must leave the buffer length unchanged.
    size_t len = qglBufferLen;
    EXPECT_EQ(I(0), nat("glDrawPixels", {b, r.x, r.y, r.w, r.h}));
    m->drop(1);
    if (!r.cols) {
      EXPECT_EQ(0u, pixel(0, 0));
      EXPECT_EQ(len, qglBufferLen);
      continue;
    }
    EXPECT_EQ(static_cast<size_t>(r.cols) * r.rows * 4, qglBufferLen);
    // The bottom-left pixel holds the region's last bitmap row, so the image stands upright. In
    // "top cut", rows -45..4 clip to 0..4, so row 4 lands at the bottom.
    EXPECT_EQ(0xC80000u | (r.row0 << 8) | r.col0, pixel(0, 0));
    // The top-right pixel holds the region's first row and last column: for "right part", row 29 -
    // 20 + 1 = 10 and column 60 + 40 - 1 = 99.
    EXPECT_EQ(0xC80000u | ((r.row0 - r.rows + 1) << 8) | (r.col0 + r.cols - 1), pixel(r.cols - 1, r.rows - 1));
    // The pixels just past the drawn region stay black.
    EXPECT_EQ(0u, pixel(r.cols, 0));
    EXPECT_EQ(0u, pixel(0, r.rows));
  }
  // The same region again reuses the buffer.
  nat("glDrawPixels", {b, I(0), I(0), I(10), I(10)});
  // Both regions are 10 x 10, so the second call keeps the same buffer pointer.
  unsigned char* buf = qglBuffer;
  nat("glDrawPixels", {b, I(5), I(5), I(10), I(10)});
  EXPECT_EQ(buf, qglBuffer);
  EXPECT_EQ(NIL, nat("glDrawPixels", {NIL, I(0), I(0), NIL, NIL}));
}

TEST_F(GlTest, TexturesCopyBitmapsAsRgba) {
  glwindow(32, 32);
  uint32_t tex = nat("glGenTextures");
  qglTexture* t = object<qglTexture>(tex);
  ASSERT_NE(0u, t->name);
  // No pixels have been copied before the first upload.
  EXPECT_EQ(nullptr, t->copy);
  // Colour ints 0x00FF0000 and 0x000000FF, alphas 0x80 and 0x40.
  uint32_t b = bitmap(2, 1, [](int x, int, unsigned char* p) {
    // Bytes in memory order: the colour int 0x00FF0000 is stored as 00 00 FF, with its alpha last.
    static const unsigned char px[2][4] = {{0, 0, 0xFF, 0x80}, {0xFF, 0, 0, 0x40}};
    memcpy(p, px[x], 4);
  });
  EXPECT_EQ(I(0), nat("glTexImage2D", {tex, K("GL_TEXTURE_2D"), I(0), K("GL_RGBA"), I(0), b}));
  m->drop(1);
  // The copy turns each pixel's bytes around to R, G, B, A: the first and third bytes swap, and
  // alpha stays last.
  const unsigned char want[8] = {0xFF, 0, 0, 0x80, 0, 0, 0xFF, 0x40};
  ASSERT_NE(nullptr, t->copy);
  EXPECT_EQ(0, memcmp(want, t->copy, 8));
  GLint bound = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  // The upload binds the texture as well.
  EXPECT_EQ(static_cast<GLint>(t->name), bound);
  unsigned char got[8] = {};
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, got);
  EXPECT_EQ(0, memcmp(want, got, 8));

  // A second upload replaces the copy; mipmaps take the same path.
  uint32_t b2 = bitmap(1, 2, [](int, int y, unsigned char* p) { p[0] = p[1] = p[2] = p[3] = y ? 0x22 : 0x11; });
  // I(4) is the component count; the 1 x 2 bitmap's rows are 0x11 and 0x22.
  EXPECT_EQ(I(0), nat("gluBuild2DMipmaps", {tex, K("GL_TEXTURE_2D"), I(4), b2}));
  m->drop(1);
  const unsigned char want2[8] = {0x11, 0x11, 0x11, 0x11, 0x22, 0x22, 0x22, 0x22};
  EXPECT_EQ(0, memcmp(want2, t->copy, 8));
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, got);
  EXPECT_EQ(0, memcmp(want2, got, 8));

  // Nil handles give -1 and leave the binding alone.
  uint32_t other = nat("glGenTextures");
  // The current binding is checked after the nil call to show it did not change.
  EXPECT_EQ(I(-1), nat("glBindTexture", {K("GL_TEXTURE_2D"), NIL}));
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  EXPECT_EQ(static_cast<GLint>(t->name), bound);
  EXPECT_EQ(I(0), nat("glBindTexture", {K("GL_TEXTURE_2D"), other}));
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  EXPECT_EQ(static_cast<GLint>(object<qglTexture>(other)->name), bound);
  EXPECT_EQ(I(-1), nat("glTexImage2D", {NIL, K("GL_TEXTURE_2D"), I(0), K("GL_RGBA"), I(0), b}));
  EXPECT_EQ(I(-1), nat("glTexImage2D", {tex, K("GL_TEXTURE_2D"), I(0), K("GL_RGBA"), I(0), NIL}));
  EXPECT_EQ(I(-1), nat("gluBuild2DMipmaps", {NIL, K("GL_TEXTURE_2D"), I(4), b}));
  EXPECT_EQ(I(-1), nat("gluBuild2DMipmaps", {tex, K("GL_TEXTURE_2D"), I(4), NIL}));
  EXPECT_EQ(I(-1), nat("glNewList", {NIL, K("GL_COMPILE")}));
  EXPECT_EQ(I(-1), nat("glCallList", {NIL}));
  // None of the refused calls above touched the stored copy.
  EXPECT_EQ(0, memcmp(want2, t->copy, 8));

  // The collector gives the names back.
  std::string trace = messages(4, [&] {
    // Dropping every stack value leaves the textures unreachable, so the two collections forget
    // them.
    m->drop(m->getstackused());
    m->fullGC();
    m->fullGC();
  });
  EXPECT_NE(std::string::npos, trace.find("Forget Texture ")) << trace;
  // After collection, name 1 is no longer a texture in the current context.
  EXPECT_EQ(GL_FALSE, glIsTexture(1));
}

TEST_F(GlTest, DisplayListsReplay) {
  glwindow(32, 32);
  pixelspace(32, 32);
  uint32_t list = nat("glGenLists");
  // A list value gets a nonzero name while a context is current.
  ASSERT_NE(0u, object<qglList>(list)->name);
  EXPECT_EQ(I(0), nat("glNewList", {list, K("GL_COMPILE")}));
  nat("glColor3f", {F(0), F(0), F(1)});
  nat("glBegin", {K("GL_QUADS")});
  nat("glVertex2f", {F(0), F(0)});
  nat("glVertex2f", {F(16), F(0)});
  nat("glVertex2f", {F(16), F(16)});
  nat("glVertex2f", {F(0), F(16)});
  nat("glEnd");
  nat("glEndList");
  // Eight results from glNewList through glEnd, plus glEndList, make 9.
  m->drop(9);
  clear(0, 0, 0);
  // GL_COMPILE only records the commands, so nothing is drawn before glCallList.
  EXPECT_EQ(0u, pixel(4, 4));
  EXPECT_EQ(I(0), nat("glCallList", {list}));
  EXPECT_EQ(0x0000FFu, pixel(4, 4));
  EXPECT_EQ(0u, pixel(20, 20));
  // The name is read before collection, since the value is gone afterwards.
  GLuint name = object<qglList>(list)->name;
  std::string trace = messages(4, [&] {
    m->drop(m->getstackused());
    m->fullGC();
    m->fullGC();
  });
  EXPECT_NE(std::string::npos, trace.find("Forget openGL List ")) << trace;
  EXPECT_EQ(GL_FALSE, glIsList(name));
}

TEST_F(GlTest, FeedbackBuffers) {
  glwindow(32, 32);
  pixelspace(32, 32);
  // A size of 0, a negative size or a size above 1 << 24 gives nil instead of a buffer.
  EXPECT_EQ(NIL, nat("glFeedbackBuffer", {K("GL_3D"), I(0)}));
  EXPECT_EQ(NIL, nat("glFeedbackBuffer", {K("GL_3D"), I(-3)}));
  EXPECT_EQ(NIL, nat("glFeedbackBuffer", {K("GL_3D"), I((1 << 24) + 1)}));
  m->drop(3);
  uint32_t fb = nat("glFeedbackBuffer", {K("GL_3D"), I(16)});
  ASSERT_NE(NIL, fb);
  EXPECT_EQ(I(0), nat("glRenderMode", {K("GL_FEEDBACK")}));
  nat("glBegin", {K("GL_POINTS")});
  nat("glVertex3f", {F(4), F(8), F(0)});
  nat("glEnd");
  // Leaving feedback mode answers with the count of floats written: a GL_3D point gives a token
  // and x, y, z, which makes 4.
  EXPECT_EQ(I(4), nat("glRenderMode", {K("GL_RENDER")}));
  m->drop(5);
  // 1793 is 0x0701, GL_POINT_TOKEN from the table above.
  EXPECT_EQ(F(1793.0f), nat("glFeedbackBufferGet", {fb, I(0)}));
  EXPECT_EQ(F(4.0f), nat("glFeedbackBufferGet", {fb, I(1)}));
  EXPECT_EQ(F(8.0f), nat("glFeedbackBufferGet", {fb, I(2)}));
  // Index 15 is the last in range and is still 0. Indexes 16, -1 and a nil buffer give nil.
  EXPECT_EQ(F(0.0f), nat("glFeedbackBufferGet", {fb, I(15)}));
  EXPECT_EQ(NIL, nat("glFeedbackBufferGet", {fb, I(16)}));
  EXPECT_EQ(NIL, nat("glFeedbackBufferGet", {fb, I(-1)}));
  EXPECT_EQ(NIL, nat("glFeedbackBufferGet", {NIL, I(0)}));
  m->drop(7);
}

// OpenGL writes into the array whenever feedback mode renders: the program
// may drop the value in the meantime, the array must stay.
TEST_F(GlTest, DroppedFeedbackBufferStaysWhileOpenGLHoldsIt) {
  glwindow(32, 32);
  pixelspace(32, 32);
  // The stack depth before the buffer, so that exactly the values pushed since can be dropped.
  int base = m->getstackused();
  nat("glFeedbackBuffer", {K("GL_3D"), I(64)});
  nat("glRenderMode", {K("GL_FEEDBACK")});
  m->drop(m->getstackused() - base);
  std::string trace = messages(4, [&] {
    m->fullGC();
    m->fullGC();
  });
  // The collector forgets the value even though OpenGL still holds the array.
  EXPECT_NE(std::string::npos, trace.find("Forget feedbackBuffer ")) << trace;
  for (int i = 0; i < 8; i++) {
    nat("glBegin", {K("GL_POINTS")});
    nat("glVertex3f", {F(1), F(2), F(0)});
    nat("glEnd");
    m->drop(3);
  }
  EXPECT_EQ(I(32), nat("glRenderMode", {K("GL_RENDER")}));
  // Back in feedback mode the same array is written again; a new buffer
  // then replaces it and it is freed (the sanitizers watch both).
  nat("glRenderMode", {K("GL_FEEDBACK")});
  nat("glPassThrough", {F(7)});
  nat("glRenderMode", {K("GL_RENDER")});
  // A GL_2D buffer of 8 floats; pass-through then writes its token and the value 7, which makes 2.
  uint32_t next = nat("glFeedbackBuffer", {K("GL_2D"), I(8)});
  ASSERT_NE(NIL, next);
  nat("glRenderMode", {K("GL_FEEDBACK")});
  nat("glPassThrough", {F(7)});
  EXPECT_EQ(I(2), nat("glRenderMode", {K("GL_RENDER")}));
  EXPECT_EQ(F(1792.0f), nat("glFeedbackBufferGet", {next, I(0)}));  // GL_PASS_THROUGH_TOKEN
}

TEST_F(GlTest, MakeCurrentSwitchesBetweenWindows) {
  uint32_t a = glwindow(32, 32);
  GLXContext ca, cb;
  _windowGetgl(nw, a, &ca);
  uint32_t b = glwindow(32, 32);
  _windowGetgl(nw, b, &cb);
  ASSERT_NE(ca, cb);
  // Creating a GL window makes its context current, so b's context is the current one.
  EXPECT_EQ(cb, glXGetCurrentContext());
  uint32_t plain = nat("windowCreate", {I(0), I(0), I(20), I(20), I(0), NIL});
  // This clears b, which is current.
  clear(0, 0, 1);
  EXPECT_EQ(a, nat("qglMakeCurrent", {a}));
  EXPECT_EQ(ca, glXGetCurrentContext());
  clear(1, 0, 0);
  // A window without a context leaves the current one.
  EXPECT_EQ(plain, nat("qglMakeCurrent", {plain}));
  EXPECT_EQ(plain, nat("qglSwapBuffers", {plain}));
  EXPECT_EQ(ca, glXGetCurrentContext());
  // The plain window did not switch contexts, so a still shows its red.
  EXPECT_EQ(0xFF0000u, pixel(1, 1));
  nat("qglMakeCurrent", {b});
  EXPECT_EQ(cb, glXGetCurrentContext());
  EXPECT_EQ(0x0000FFu, pixel(1, 1));

  // A texture is given back only to its own context: the one of b with
  // the same name stays.
  nat("qglMakeCurrent", {a});
  uint32_t ta = nat("glGenTextures");
  // The stack depth just after ta is pushed, used below to find ta's slot from the top and set it
  // to nil. This makes ta alone collectable while tb stays on the stack.
  int taslot = m->getstackused();
  nat("glBindTexture", {K("GL_TEXTURE_2D"), ta});
  GLuint name = object<qglTexture>(ta)->name;
  nat("qglMakeCurrent", {b});
  uint32_t tb = nat("glGenTextures");
  nat("glBindTexture", {K("GL_TEXTURE_2D"), tb});
  // Each context numbers its textures separately, so both hand out the same name.
  ASSERT_EQ(name, object<qglTexture>(tb)->name);
  m->stackset(m->getslot(m->getstackused() - taslot), NIL);
  std::string trace = messages(4, [&] {
    m->fullGC();
    m->fullGC();
  });
  EXPECT_NE(std::string::npos, trace.find("Forget Texture ")) << trace;
  // Collecting ta deletes the name only in a's context, so b's texture with that name remains.
  EXPECT_EQ(GL_TRUE, glIsTexture(name));
  nat("qglSwapBuffers", {b});
  XSync(nw->display, False);
}

// After its window is killed no context is current: every native calls
// nothing and answers as usual.
TEST_F(GlTest, NothingHappensWithoutAContext) {
  uint32_t win = glwindow(32, 32);
  uint32_t b = bitmap(4, 4, [](int, int, unsigned char* p) { memset(p, 0x7F, 4); });
  nat("windowDestroy", {win});
  // Destroying the current GL window leaves no context current.
  ASSERT_EQ(nullptr, glXGetCurrentContext());
  std::string trace = messages(-1, [&] {
    EXPECT_EQ(win, nat("qglMakeCurrent", {win}));
    EXPECT_EQ(win, nat("qglSwapBuffers", {win}));
    EXPECT_EQ(nullptr, glXGetCurrentContext());
    uint32_t tex = nat("glGenTextures");
    // Without a context, a texture value gets name 0, and every call below answers I(0) as usual.
    EXPECT_EQ(0u, object<qglTexture>(tex)->name);
    EXPECT_EQ(I(0), nat("glBindTexture", {K("GL_TEXTURE_2D"), tex}));
    EXPECT_EQ(I(0), nat("glTexImage2D", {tex, K("GL_TEXTURE_2D"), I(0), K("GL_RGBA"), I(0), b}));
    EXPECT_EQ(I(0), nat("gluBuild2DMipmaps", {tex, K("GL_TEXTURE_2D"), I(4), b}));
    uint32_t list = nat("glGenLists");
    EXPECT_EQ(0u, object<qglList>(list)->name);
    EXPECT_EQ(I(0), nat("glNewList", {list, K("GL_COMPILE")}));
    EXPECT_EQ(I(0), nat("glCallList", {list}));
    EXPECT_EQ(I(0), nat("glDrawPixels", {b, I(0), I(0), NIL, NIL}));
    uint32_t fb = nat("glFeedbackBuffer", {K("GL_3D"), I(4)});
    // Nothing was written, so the first float reads 0.
    EXPECT_EQ(F(0.0f), nat("glFeedbackBufferGet", {fb, I(0)}));
    EXPECT_EQ(I(0), nat("glRenderMode", {K("GL_FEEDBACK")}));
    EXPECT_EQ(I(0), nat("glClear", {K("GL_COLOR_BUFFER_BIT")}));
    EXPECT_EQ(I(0), nat("glOrtho", {F(0), F(1), F(0), F(1), F(-1), F(1)}));
    EXPECT_EQ(I(0), nat("glLightfv", {K("GL_LIGHT0"), K("GL_DIFFUSE"), F(1), F(1), F(1), F(1)}));
    EXPECT_EQ(I(0), nat("glCopyTexImage2D", {I(0), I(0), I(0), I(0), I(0), I(0), I(0), I(0)}));
    EXPECT_EQ(I(0), nat("glRenderMode", {K("GL_RENDER")}));
    m->drop(m->getstackused());
    m->fullGC();
    m->fullGC();
    XSync(nw->display, False);
  });
  // No X error came from any of the calls without a context.
  EXPECT_EQ(std::string::npos, trace.find("X11 error")) << trace;
  // The collector still forgets the texture value that was made without a context.
  EXPECT_NE(std::string::npos, trace.find("Forget Texture ")) << trace;
}

}  // namespace
