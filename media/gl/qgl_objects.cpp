// Textures and display lists: external blocks around qglTexture and qglList.
#include "qgl_objects.h"

#include "qgl_host.h"

#include <GL/glu.h>

#include <cstdlib>
#include <new>

#include "qgl_internal.h"
#include "win_bitmap.h"

namespace {

void* current() { return qglcurrent(); }

int result(Memory* m, int nargs, int n) { return natresult(m, nargs, INTTOVAL(n)); }

// The bitmap's pixels as R, G, B, A bytes, rows top first; null when the
// allocation fails.
unsigned char* rgbacopy(const Nydbitmap* b) {
  size_t n = static_cast<size_t>(b->width) * static_cast<size_t>(b->height) * 4;
  unsigned char* out = static_cast<unsigned char*>(malloc(n ? n : 1));
  if (!out) return nullptr;
  unsigned char* d = out;
  for (int y = 0; y < b->height; y++) {
    const unsigned char* s = b->row(y);
    for (int x = 0; x < b->width; x++, s += 4, d += 4) {
      d[0] = s[2];
      d[1] = s[1];
      d[2] = s[0];
      d[3] = s[3];
    }
  }
  return out;
}

// Steps 1-3 of an upload: the texture bound to target and its new copy;
// null (and nothing done) for a nil or emptied handle or bitmap. The copy,
// and the driver's image of the same size, are declared to m.
qglTexture* upload(Memory* m, uint32_t tv, int target, uint32_t bv, Nydbitmap** bitmap) {
  qglTexture* t = static_cast<qglTexture*>(qglobject(tv));
  Nydbitmap* b = static_cast<Nydbitmap*>(qglobject(bv));
  if (!t || !b) return nullptr;
  if (!qglhascontext()) return t;
  glBindTexture(static_cast<GLenum>(target), t->name);
  free(t->copy);
  t->copy = b->failed() ? nullptr : rgbacopy(b);
  int64_t held = t->copy ? 2 * 4 * static_cast<int64_t>(b->width) * b->height : 0;
  m->external(held - t->held);
  t->held = held;
  *bitmap = b;
  return t;
}

}  // namespace

// Once its block exists the block owns the object, pushed or not.
int pushobject(Memory* m, void* obj, FORGET forget) {
  uint32_t a = m->mallocExternal(obj, forget);
  if (!a) {
    forget(m, obj);
    return MTLERR_OM;
  }
  return m->push(PNTTOVAL(a));
}

qglTexture::qglTexture() : copy(nullptr), name(0), context(current()) {
  if (context) glGenTextures(1, &name);
}
qglTexture::~qglTexture() {
  free(copy);
  if (name && context && current() == context) glDeleteTextures(1, &name);
}

qglList::qglList() : name(0), context(current()) {
  if (context) name = glGenLists(1);
}
qglList::~qglList() {
  if (name && context && current() == context) glDeleteLists(name, 1);
}

void qglTextureForget(Memory* m, void* obj) {
  m->term->printf(4, "Forget Texture %d\n", static_cast<int>(reinterpret_cast<intptr_t>(obj)));
  qglTexture* t = static_cast<qglTexture*>(obj);
  m->external(-t->held);
  delete t;
}
void qglListForget(Memory* m, void* obj) {
  m->term->printf(4, "Forget openGL List %d\n", static_cast<int>(reinterpret_cast<intptr_t>(obj)));
  delete static_cast<qglList*>(obj);
}

int qglGenTextures(void* c) {
  Memory* m = NATMEM(c);
  qglTexture* t = new (std::nothrow) qglTexture();
  if (!t) return m->push(NIL) ? MTLERR_OM : 0;
  return pushobject(m, t, qglTextureForget);
}

int qglBindTexture(void* c) {
  Memory* m = NATMEM(c);
  uint32_t tv = m->get(0);
  if (tv == NIL) return result(m, 2, -1);
  qglTexture* t = static_cast<qglTexture*>(qglobject(tv));
  if (t && qglhascontext()) glBindTexture(static_cast<GLenum>(QI(m, 1)), t->name);
  return result(m, 2, 0);
}

int qglTexImage2D(void* c) {
  Memory* m = NATMEM(c);
  Nydbitmap* b = nullptr;
  qglTexture* t = upload(m, m->get(5), QI(m, 4), m->get(0), &b);
  if (!t) return result(m, 6, -1);
  if (b && t->copy)
    glTexImage2D(static_cast<GLenum>(QI(m, 4)), QI(m, 3), QI(m, 2), b->width, b->height, QI(m, 1), GL_RGBA,
                 GL_UNSIGNED_BYTE, t->copy);
  return result(m, 6, 0);
}

int qgluBuild2DMipmaps(void* c) {
  Memory* m = NATMEM(c);
  Nydbitmap* b = nullptr;
  qglTexture* t = upload(m, m->get(3), QI(m, 2), m->get(0), &b);
  if (!t) return result(m, 4, -1);
  // GLU rejects a 0 x 0 image itself, but only after querying the context.
  if (b && t->copy && b->width > 0 && b->height > 0)
    gluBuild2DMipmaps(static_cast<GLenum>(QI(m, 2)), QI(m, 1), b->width, b->height, GL_RGBA, GL_UNSIGNED_BYTE,
                      t->copy);
  return result(m, 4, 0);
}

int qglGenLists(void* c) {
  Memory* m = NATMEM(c);
  qglList* l = new (std::nothrow) qglList();
  if (!l) return m->push(NIL) ? MTLERR_OM : 0;
  return pushobject(m, l, qglListForget);
}

int qglNewList(void* c) {
  Memory* m = NATMEM(c);
  uint32_t lv = m->get(1);
  if (lv == NIL) return result(m, 2, -1);
  qglList* l = static_cast<qglList*>(qglobject(lv));
  if (l && qglhascontext()) glNewList(l->name, static_cast<GLenum>(QI(m, 0)));
  return result(m, 2, 0);
}

int qglCallList(void* c) {
  Memory* m = NATMEM(c);
  uint32_t lv = m->get(0);
  if (lv == NIL) return result(m, 1, -1);
  qglList* l = static_cast<qglList*>(qglobject(lv));
  if (l && qglhascontext()) glCallList(l->name);
  return result(m, 1, 0);
}
