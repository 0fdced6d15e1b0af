// The OpenGL binding's table `glname` and its library functions.
#include "qgl.h"

#include <cstdint>

#include "compiler.h"
#include "qgl_host.h"
#include "qgl_internal.h"
#include "util.h"

namespace {

// V makes an integer into an engine value and casts it to NATIVEVAL, the type of the table's value
// column, so constants can sit in the same column as functions.
#define V(n) static_cast<NATIVEVAL>(INTTOVAL(n))
// F gives a native function the same NATIVEVAL type, so function rows and constant rows fit one
// Entry layout.
#define F(f) NATIVEFUN(f)
// K(name) expands to four initialisers: the name as a string through the # operator, its value,
// CODE_VAR and the type "I". For example, K(GL_BLEND) becomes "GL_BLEND", V(GL_BLEND), CODE_VAR,
// "I". The identifier must be an integer constant visible here, because it is both turned into a
// string and evaluated.
#define K(name) #name, V(name), CODE_VAR, "I"
// W(name, n, type) pastes a q onto the script name to get the native: W(glEnd, 0, "fun[]I")
// becomes "glEnd", F(qglEnd), 0, "fun[]I". In every row, n equals the number of arguments in the
// type string. Names that already begin with qgl are written out in full, because W would make
// qqgl... of them.
#define W(name, n, type) #name, F(q##name), n, type

// One row as addnative takes it. The code is CODE_TYPE for a type declaration (no name; the type
// string holds the new type's name), CODE_VAR for a constant, or the argument count for a
// function.
struct Entry {
  const char* name;
  NATIVEVAL value;
  int code;
  const char* type;
};

// Three type declarations come first, before the signatures that use glTexture, glList and
// glFeedbackBuffer. Function rows follow, then constant rows. The two ARB texture unit constants
// are written out with their values rather than through K.
const Entry gltable[] = {
    {nullptr, 0, CODE_TYPE, "glTexture"},
    {nullptr, 0, CODE_TYPE, "glList"},
    {nullptr, 0, CODE_TYPE, "glFeedbackBuffer"},
    {"qglMakeCurrent", F(qglMakeCurrent), 1, "fun[Window]Window"},
    {"qglSwapBuffers", F(qglSwapBuffers), 1, "fun[Window]Window"},
    {W(glGenTextures, 0, "fun[]glTexture")},
    {W(glBindTexture, 2, "fun[I glTexture]I")},
    {W(glTexImage2D, 6, "fun[glTexture I I I I Bitmap]I")},
    {W(gluBuild2DMipmaps, 4, "fun[glTexture I I Bitmap]I")},
    {W(glGenLists, 0, "fun[]glList")},
    {W(glNewList, 2, "fun[glList I]I")},
    {W(glCallList, 1, "fun[glList]I")},
    {W(glDrawPixels, 5, "fun[Bitmap I I I I]I")},
    {W(glFeedbackBuffer, 2, "fun[I I]glFeedbackBuffer")},
    {W(glFeedbackBufferGet, 2, "fun[glFeedbackBuffer I]F")},

    {W(glEnd, 0, "fun[]I")},
    {W(glPushMatrix, 0, "fun[]I")},
    {W(glPopMatrix, 0, "fun[]I")},
    {W(glLoadIdentity, 0, "fun[]I")},
    {W(glEndList, 0, "fun[]I")},
    {W(glFlush, 0, "fun[]I")},
    {W(glPopAttrib, 0, "fun[]I")},
    {W(glClear, 1, "fun[I]I")},
    {W(glBegin, 1, "fun[I]I")},
    {W(glEnable, 1, "fun[I]I")},
    {W(glDisable, 1, "fun[I]I")},
    {W(glMatrixMode, 1, "fun[I]I")},
    {W(glShadeModel, 1, "fun[I]I")},
    {W(glCullFace, 1, "fun[I]I")},
    {W(glDepthFunc, 1, "fun[I]I")},
    {W(glDepthMask, 1, "fun[I]I")},
    {W(glPushAttrib, 1, "fun[I]I")},
    {W(glActiveTextureARB, 1, "fun[I]I")},
    {W(glRenderMode, 1, "fun[I]I")},
    {W(glBlendFunc, 2, "fun[I I]I")},
    {W(glHint, 2, "fun[I I]I")},
    {W(glPolygonMode, 2, "fun[I I]I")},
    {W(glColorMaterial, 2, "fun[I I]I")},
    {W(glTexEnvi, 3, "fun[I I I]I")},
    {W(glTexParameteri, 3, "fun[I I I]I")},
    {W(glViewport, 4, "fun[I I I I]I")},
    {W(glCopyTexImage2D, 8, "fun[I I I I I I I I]I")},
    {W(glCopyTexSubImage2D, 8, "fun[I I I I I I I I]I")},
    {W(glLineWidth, 1, "fun[F]I")},
    {W(glPointSize, 1, "fun[F]I")},
    {W(glPassThrough, 1, "fun[F]I")},
    {W(glVertex2f, 2, "fun[F F]I")},
    {W(glTexCoord2f, 2, "fun[F F]I")},
    {W(glDepthRange, 2, "fun[F F]I")},
    {W(glRasterPos2f, 2, "fun[F F]I")},
    {W(glColor3f, 3, "fun[F F F]I")},
    {W(glVertex3f, 3, "fun[F F F]I")},
    {W(glTranslatef, 3, "fun[F F F]I")},
    {W(glScalef, 3, "fun[F F F]I")},
    {W(glNormal3f, 3, "fun[F F F]I")},
    {W(glClearColor, 4, "fun[F F F F]I")},
    {W(glRotatef, 4, "fun[F F F F]I")},
    {W(glColor4f, 4, "fun[F F F F]I")},
    {W(glOrtho, 6, "fun[F F F F F F]I")},
    {W(glFrustum, 6, "fun[F F F F F F]I")},
    {W(glAlphaFunc, 2, "fun[I F]I")},
    {W(glFogf, 2, "fun[I F]I")},
    {W(glMultiTexCoord2fARB, 3, "fun[I F F]I")},
    {W(glLightModelfv, 5, "fun[I F F F F]I")},
    {W(glTexParameterf, 3, "fun[I I F]I")},
    {W(glLightfv, 6, "fun[I I F F F F]I")},
    {W(glMaterialfv, 6, "fun[I I F F F F]I")},

    {K(GL_COLOR_BUFFER_BIT)},
    {K(GL_TRIANGLES)},
    {K(GL_LINE_LOOP)},
    {K(GL_SRC_ALPHA)},
    {K(GL_ONE_MINUS_SRC_ALPHA)},
    {K(GL_LINE_SMOOTH_HINT)},
    {K(GL_DONT_CARE)},
    {K(GL_LINE_SMOOTH)},
    {K(GL_BLEND)},
    {K(GL_TEXTURE_2D)},
    {K(GL_TEXTURE_MAG_FILTER)},
    {K(GL_LINEAR)},
    {K(GL_TEXTURE_MIN_FILTER)},
    {K(GL_NEAREST)},
    {K(GL_POLYGON)},
    {K(GL_FRONT_AND_BACK)},
    {K(GL_FILL)},
    {K(GL_LINE)},
    {K(GL_POINT)},
    {K(GL_QUADS)},
    {K(GL_COMPILE)},
    {K(GL_PROJECTION)},
    {K(GL_MODELVIEW)},
    {K(GL_POINTS)},
    {K(GL_LINES)},
    {K(GL_LINE_STRIP)},
    {K(GL_TRIANGLE_STRIP)},
    {K(GL_QUAD_STRIP)},
    {K(GL_TRIANGLE_FAN)},
    {K(GL_FRONT)},
    {K(GL_BACK)},
    {K(GL_FLAT)},
    {K(GL_SMOOTH)},
    {K(GL_RGB)},
    {K(GL_RGBA)},
    {K(GL_LUMINANCE)},
    {K(GL_CULL_FACE)},
    {K(GL_DEPTH_TEST)},
    {K(GL_LESS)},
    {K(GL_GREATER)},
    {K(GL_LEQUAL)},
    {K(GL_GEQUAL)},
    {K(GL_NOTEQUAL)},
    {K(GL_EQUAL)},
    {K(GL_LIGHTING)},
    {K(GL_LIGHT0)},
    {K(GL_LIGHT1)},
    {K(GL_LIGHT2)},
    {K(GL_LIGHT3)},
    {K(GL_LIGHT4)},
    {K(GL_LIGHT5)},
    {K(GL_LIGHT6)},
    {K(GL_LIGHT7)},
    {K(GL_LIGHT_MODEL_AMBIENT)},
    {K(GL_DIFFUSE)},
    {K(GL_SPECULAR)},
    {K(GL_POSITION)},
    {K(GL_SHININESS)},
    {K(GL_TEXTURE_WRAP_S)},
    {K(GL_TEXTURE_WRAP_T)},
    {K(GL_REPEAT)},
    {K(GL_CLAMP)},
    {K(GL_NEAREST_MIPMAP_NEAREST)},
    {K(GL_NEAREST_MIPMAP_LINEAR)},
    {K(GL_LINEAR_MIPMAP_NEAREST)},
    {K(GL_LINEAR_MIPMAP_LINEAR)},
    {K(GL_TEXTURE_ENV)},
    {K(GL_TEXTURE_ENV_MODE)},
    {K(GL_DECAL)},
    {K(GL_REPLACE)},
    {K(GL_MODULATE)},
    {K(GL_ALPHA_TEST)},
    {K(GL_ALWAYS)},
    {K(GL_DEPTH_BUFFER_BIT)},
    {K(GL_ENABLE_BIT)},
    {K(GL_PERSPECTIVE_CORRECTION_HINT)},
    {K(GL_NICEST)},
    {K(GL_DITHER)},
    {K(GL_FOG)},
    {K(GL_FOG_HINT)},
    {K(GL_FOG_MODE)},
    {K(GL_FOG_START)},
    {K(GL_FOG_END)},
    {K(GL_FOG_COLOR)},
    {K(GL_FASTEST)},
    {K(GL_ONE)},
    {K(GL_ZERO)},
    {K(GL_AMBIENT)},
    {K(GL_NORMALIZE)},
    {K(GL_DST_COLOR)},
    {K(GL_ONE_MINUS_DST_COLOR)},
    {K(GL_DST_ALPHA)},
    {K(GL_ONE_MINUS_DST_ALPHA)},
    {K(GL_SRC_ALPHA_SATURATE)},
    {K(GL_SRC_COLOR)},
    {K(GL_ONE_MINUS_SRC_COLOR)},
    {"GL_TEXTURE0_ARB", V(0x84C0), CODE_VAR, "I"},
    {"GL_TEXTURE1_ARB", V(0x84C1), CODE_VAR, "I"},
    {K(GL_COLOR_MATERIAL)},
    {K(GL_AMBIENT_AND_DIFFUSE)},
    {K(GL_FEEDBACK)},
    {K(GL_RENDER)},
    {K(GL_POLYGON_TOKEN)},
    {K(GL_POINT_TOKEN)},
    {K(GL_LINE_TOKEN)},
    {K(GL_LINE_RESET_TOKEN)},
    {K(GL_PASS_THROUGH_TOKEN)},
    {K(GL_2D)},
    {K(GL_3D)},
    {K(GL_3D_COLOR)},
    {K(GL_3D_COLOR_TEXTURE)},
    {K(GL_4D_COLOR_TEXTURE)},
};

// NGL is derived from the array itself, so the arrays in nydglInit always match the table's
// length.
constexpr int NGL = sizeof gltable / sizeof gltable[0];
// Any row added or removed breaks the build until this count is changed to match.
static_assert(NGL == 179, "the GL table has 179 entries");

}  // namespace

// Copies each row into four parallel arrays on the stack, the form addnative takes. All NGL
// entries are then registered in a single call, whose result becomes the init's result. The first
// and third parameters are not used.
int nydglInit(void*, Memory* m, void**) {
  const char* names[NGL];
  NATIVEVAL values[NGL];
  int codes[NGL];
  const char* types[NGL];
  for (int i = 0; i < NGL; i++) {
    names[i] = gltable[i].name;
    values[i] = gltable[i].value;
    codes[i] = gltable[i].code;
    types[i] = gltable[i].type;
  }
  return m->util->compiler->addnative(NGL, names, values, codes, types, m);
}

// Nothing needs releasing: the table is static, and nydglInit's arrays are gone once it returns.
void nydglRelease(void*) {}

// Prints the two ARB extension procedure addresses through the terminal's printf, each with 4 as
// its first argument. A null address prints as 0.
void qgllogprocs(Memory* m) {
  // The address is cast to unsigned for %x, so only its low 32 bits are printed; on a 64-bit build
  // the high half does not appear.
  m->term->printf(4, "activeTextureARBProc = %x\n",
                  static_cast<unsigned>(reinterpret_cast<uintptr_t>(qglActiveTextureARBProc)));
  m->term->printf(4, "multiTexCoord2fARBProc = %x\n",
                  static_cast<unsigned>(reinterpret_cast<uintptr_t>(qglMultiTexCoord2fARBProc)));
}
