// The plain wrappers: arguments from the stack in language order, the GL
// call of the same name when a context is current, the int 0 as result
// (glRenderMode: OpenGL's count).
#include "qgl_host.h"
#include "qgl_internal.h"

namespace {

// Replaces the nargs arguments by the int result, 0 unless given: only glRenderMode passes a count
// of its own.
int done(Memory* m, int nargs, int result = 0) { return natresult(m, nargs, INTTOVAL(result)); }

}  // namespace

// Argument k of n (0 the first): stack index n - 1 - k.
#define AI(k) static_cast<GLint>(QI(m, n - 1 - (k)))
#define AU(k) static_cast<GLenum>(QI(m, n - 1 - (k)))
#define AF(k) QF(m, n - 1 - (k))
// The language value is read as a float and then widened, so the double parameters of
// glDepthRange, glOrtho and glFrustum get single-precision values.
#define AD(k) static_cast<GLdouble>(QF(m, n - 1 - (k)))

// The arguments are read only inside call, so without a context none is read. The result still
// replaces nargs arguments, which keeps the stack balanced either way. The (void)n keeps the
// zero-argument wrappers free of an unused-variable warning.
#define WRAP(name, nargs, call)          \
  int q##name(void* c) {                 \
    Memory* m = NATMEM(c);               \
    const int n = nargs;                 \
    (void)n;                             \
    if (qglhascontext()) call;           \
    return done(m, nargs);               \
  }

// With n 0, none of the argument readers is used.
WRAP(glEnd, 0, glEnd())
WRAP(glPushMatrix, 0, glPushMatrix())
WRAP(glPopMatrix, 0, glPopMatrix())
WRAP(glLoadIdentity, 0, glLoadIdentity())
WRAP(glEndList, 0, glEndList())
WRAP(glFlush, 0, glFlush())
WRAP(glPopAttrib, 0, glPopAttrib())

WRAP(glClear, 1, glClear(AU(0)))
WRAP(glBegin, 1, glBegin(AU(0)))
WRAP(glEnable, 1, glEnable(AU(0)))
WRAP(glDisable, 1, glDisable(AU(0)))
WRAP(glMatrixMode, 1, glMatrixMode(AU(0)))
WRAP(glShadeModel, 1, glShadeModel(AU(0)))
WRAP(glCullFace, 1, glCullFace(AU(0)))
WRAP(glDepthFunc, 1, glDepthFunc(AU(0)))
WRAP(glDepthMask, 1, glDepthMask(static_cast<GLboolean>(AI(0))))
WRAP(glPushAttrib, 1, glPushAttrib(AU(0)))
WRAP(glActiveTextureARB, 1, if (qglActiveTextureARBProc) qglActiveTextureARBProc(AU(0)))

int qglRenderMode(void* c) {
  Memory* m = NATMEM(c);
  // glRenderMode answers the values written to the feedback buffer, or the hit records, of the
  // mode being left, and a negative count when the buffer overflowed. Without a context the result
  // is 0.
  int count = qglhascontext() ? glRenderMode(static_cast<GLenum>(QI(m, 0))) : 0;
  return done(m, 1, count);
}

// For two arguments the first lies deeper: for glBlendFunc(src, dst), AU(0) reads stack index 1
// (src) and AU(1) reads index 0 (dst).
WRAP(glBlendFunc, 2, glBlendFunc(AU(0), AU(1)))
WRAP(glHint, 2, glHint(AU(0), AU(1)))
WRAP(glPolygonMode, 2, glPolygonMode(AU(0), AU(1)))
WRAP(glColorMaterial, 2, glColorMaterial(AU(0), AU(1)))

WRAP(glTexEnvi, 3, glTexEnvi(AU(0), AU(1), AI(2)))
WRAP(glTexParameteri, 3, glTexParameteri(AU(0), AU(1), AI(2)))

WRAP(glViewport, 4, glViewport(AI(0), AI(1), AI(2), AI(3)))

WRAP(glCopyTexImage2D, 8, glCopyTexImage2D(AU(0), AI(1), AU(2), AI(3), AI(4), AI(5), AI(6), AI(7)))
WRAP(glCopyTexSubImage2D, 8, glCopyTexSubImage2D(AU(0), AI(1), AI(2), AI(3), AI(4), AI(5), AI(6), AI(7)))

WRAP(glLineWidth, 1, glLineWidth(AF(0)))
WRAP(glPointSize, 1, glPointSize(AF(0)))
WRAP(glPassThrough, 1, glPassThrough(AF(0)))

WRAP(glVertex2f, 2, glVertex2f(AF(0), AF(1)))
WRAP(glTexCoord2f, 2, glTexCoord2f(AF(0), AF(1)))
WRAP(glDepthRange, 2, glDepthRange(AD(0), AD(1)))
WRAP(glRasterPos2f, 2, glRasterPos2f(AF(0), AF(1)))

WRAP(glColor3f, 3, glColor3f(AF(0), AF(1), AF(2)))
WRAP(glVertex3f, 3, glVertex3f(AF(0), AF(1), AF(2)))
WRAP(glTranslatef, 3, glTranslatef(AF(0), AF(1), AF(2)))
WRAP(glScalef, 3, glScalef(AF(0), AF(1), AF(2)))
WRAP(glNormal3f, 3, glNormal3f(AF(0), AF(1), AF(2)))

WRAP(glClearColor, 4, glClearColor(AF(0), AF(1), AF(2), AF(3)))
WRAP(glRotatef, 4, glRotatef(AF(0), AF(1), AF(2), AF(3)))
WRAP(glColor4f, 4, glColor4f(AF(0), AF(1), AF(2), AF(3)))

WRAP(glOrtho, 6, glOrtho(AD(0), AD(1), AD(2), AD(3), AD(4), AD(5)))
WRAP(glFrustum, 6, glFrustum(AD(0), AD(1), AD(2), AD(3), AD(4), AD(5)))

WRAP(glAlphaFunc, 2, glAlphaFunc(AU(0), AF(1)))
WRAP(glFogf, 2, glFogf(AU(0), AF(1)))

WRAP(glMultiTexCoord2fARB, 3,
     if (qglMultiTexCoord2fARBProc) qglMultiTexCoord2fARBProc(AU(0), AF(1), AF(2)))

WRAP(glTexParameterf, 3, glTexParameterf(AU(0), AU(1), AF(2)))

// Four floats passed as one array, in argument order.
int qglLightModelfv(void* c) {
  Memory* m = NATMEM(c);
  // The five arguments are the enum and then four floats. With n 5, AU(0) reads stack index 4 and
  // AF(4) reads index 0.
  const int n = 5;
  // Unlike WRAP, the floats are read before the context test. The array is filled with or without
  // a context.
  GLfloat v[4] = {AF(1), AF(2), AF(3), AF(4)};
  if (qglhascontext()) glLightModelfv(AU(0), v);
  return done(m, n);
}
int qglLightfv(void* c) {
  Memory* m = NATMEM(c);
  // Six arguments: light and parameter enums, then the four floats at stack indexes 3 to 0.
  const int n = 6;
  GLfloat v[4] = {AF(2), AF(3), AF(4), AF(5)};
  if (qglhascontext()) glLightfv(AU(0), AU(1), v);
  return done(m, n);
}
int qglMaterialfv(void* c) {
  Memory* m = NATMEM(c);
  // Same layout as qglLightfv: face and parameter enums, then four floats.
  const int n = 6;
  GLfloat v[4] = {AF(2), AF(3), AF(4), AF(5)};
  if (qglhascontext()) glMaterialfv(AU(0), AU(1), v);
  return done(m, n);
}
