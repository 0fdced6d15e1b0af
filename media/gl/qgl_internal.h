// What the OpenGL natives' files share: argument readers, the result, the
// current-context test, and the natives the table in qgl.cpp names.
#ifndef NYD_QGL_INTERNAL_H
#define NYD_QGL_INTERNAL_H

#include <cstdint>

#include "memory.h"
#include "stdlib_native.h"
#include "terminal.h"

// Stack index i (0 the last argument) as an int: the word shifted right with
// its sign, so nil reads 0.
inline int QI(Memory* m, int i) { return VALTOINT(m->get(i)); }
// Stack index i as a float: the word's bits.
inline float QF(Memory* m, int i) { return NATFLOAT(m->get(i)); }

void* qglcurrent();
// Every GL call goes through a current context: without one (no GL window
// yet, or its window killed) the natives call nothing.
inline bool qglhascontext() { return qglcurrent() != nullptr; }

// The object of an external-block argument, null for nil or an emptied block.
inline void* qglobject(uint32_t v) { return v == NIL ? nullptr : EXTOBJ(VALTOPNT(v)); }

// The largest feedback buffer, in floats: larger sizes give nil.
constexpr int QGL_FEEDBACK_MAX = 1 << 24;

// Pushes obj in a new external block; without memory the object is released.
int pushobject(Memory* m, void* obj, FORGET forget);

// Natives with behaviour of their own.
int qglMakeCurrent(void* c);
int qglSwapBuffers(void* c);
int qglGenTextures(void* c);
int qglBindTexture(void* c);
int qglTexImage2D(void* c);
int qgluBuild2DMipmaps(void* c);
int qglGenLists(void* c);
int qglNewList(void* c);
int qglCallList(void* c);
int qglDrawPixels(void* c);
int qglFeedbackBuffer(void* c);
int qglFeedbackBufferGet(void* c);

// The plain wrappers, by argument pattern.
#define QGL_WRAPPERS(X)                                                                               \
  X(glEnd) X(glPushMatrix) X(glPopMatrix) X(glLoadIdentity) X(glEndList) X(glFlush) X(glPopAttrib)    \
  X(glClear) X(glBegin) X(glEnable) X(glDisable) X(glMatrixMode) X(glShadeModel) X(glCullFace)        \
  X(glDepthFunc) X(glDepthMask) X(glPushAttrib) X(glActiveTextureARB) X(glRenderMode)                 \
  X(glBlendFunc) X(glHint) X(glPolygonMode) X(glColorMaterial)                                        \
  X(glTexEnvi) X(glTexParameteri)                                                                     \
  X(glViewport)                                                                                       \
  X(glCopyTexImage2D) X(glCopyTexSubImage2D)                                                          \
  X(glLineWidth) X(glPointSize) X(glPassThrough)                                                      \
  X(glVertex2f) X(glTexCoord2f) X(glDepthRange) X(glRasterPos2f)                                      \
  X(glColor3f) X(glVertex3f) X(glTranslatef) X(glScalef) X(glNormal3f)                                \
  X(glClearColor) X(glRotatef) X(glColor4f)                                                           \
  X(glOrtho) X(glFrustum)                                                                             \
  X(glAlphaFunc) X(glFogf)                                                                            \
  X(glMultiTexCoord2fARB)                                                                             \
  X(glLightModelfv)                                                                                   \
  X(glTexParameterf)                                                                                  \
  X(glLightfv) X(glMaterialfv)

#define QGL_DECLARE(name) int q##name(void* c);
QGL_WRAPPERS(QGL_DECLARE)
#undef QGL_DECLARE

#endif
