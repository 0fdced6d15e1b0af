// Pixels drawn from bitmaps, and feedback buffers.
#include "qgl_host.h"

#include <cstdlib>
#include <cstring>
#include <unordered_map>

#include "qgl_internal.h"
#include "qgl_objects.h"
#include "win_bitmap.h"

// The one buffer of every glDrawPixels call, replaced only when a call needs
// another length, so that drawing the same region every frame allocates
// nothing. It lives as long as the process.
unsigned char* qglBuffer = nullptr;
size_t qglBufferLen = 0;

namespace {

// Replaces the nargs arguments by the value pushed above them.
int pushedresult(Memory* m, int nargs) {
  m->stackset(m->getslot(nargs), m->get(0));
  m->drop(nargs);
  return 0;
}

// Feedback arrays that OpenGL holds, by context. OpenGL writes into the
// array whenever its context renders in feedback mode, until another array
// replaces it, so an array dropped by the program meanwhile is only marked
// (orphan) and freed once OpenGL has let go of it.
struct Handed {
  float* array;
  bool orphan;
};
// Never destroyed: OpenGL may still hold an array while the process ends.
std::unordered_map<void*, Handed>& handed() {
  static auto* h = new std::unordered_map<void*, Handed>();
  return *h;
}

void letgo(const Handed& h) {
  if (h.orphan) free(h.array);
}

// Drops the arrays of contexts that are gone (their windows killed).
void dropgone(Memory* m) {
  auto& h = handed();
  for (auto it = h.begin(); it != h.end();) {
    if (it->first == qglcurrent() || qglcontextlive(m, it->first)) {
      ++it;
    } else {
      letgo(it->second);
      it = h.erase(it);
    }
  }
}

}  // namespace

void feedbackBufferForget(Memory* m, void* obj) {
  m->term->printf(4, "Forget feedbackBuffer %d\n", static_cast<int>(reinterpret_cast<intptr_t>(obj)));
  if (!obj) return;
  // Slot 0 holds the size, exactly (it is at most 2^24).
  m->external(-(static_cast<int64_t>(static_cast<float*>(obj)[0]) + 1) * static_cast<int64_t>(sizeof(float)));
  for (auto& e : handed())
    if (e.second.array == obj) {
      e.second.orphan = true;
      return;
    }
  free(obj);
}

int qglDrawPixels(void* c) {
  Memory* m = NATMEM(c);
  Nydbitmap* b = static_cast<Nydbitmap*>(qglobject(m->get(4)));
  if (!b) return natresult(m, 5, NIL);
  int64_t x = QI(m, 3), y = QI(m, 2);
  int64_t w = m->get(1) == NIL ? b->width : QI(m, 1);
  int64_t h = m->get(0) == NIL ? b->height : QI(m, 0);
  if (x < 0) {
    w += x;
    x = 0;
  }
  if (x + w > b->width) w = b->width - x;
  if (y < 0) {
    h += y;
    y = 0;
  }
  if (y + h > b->height) h = b->height - y;
  if (w <= 0 || h <= 0 || b->failed() || !qglhascontext()) return natresult(m, 5, INTTOVAL(0));

  size_t len = static_cast<size_t>(w * h * 4);
  if (len != qglBufferLen) {
    free(qglBuffer);
    qglBuffer = static_cast<unsigned char*>(malloc(len));
    qglBufferLen = qglBuffer ? len : 0;
    if (!qglBuffer) return natresult(m, 5, INTTOVAL(0));
  }
  // OpenGL's first row is the bottom one.
  unsigned char* d = qglBuffer;
  for (int64_t row = y + h - 1; row >= y; row--) {
    const unsigned char* s = b->row(static_cast<int>(row)) + x * 4;
    for (int64_t i = 0; i < w; i++, s += 4, d += 4) {
      d[0] = s[2];
      d[1] = s[1];
      d[2] = s[0];
      d[3] = s[3];
    }
  }
  glDrawPixels(static_cast<GLsizei>(w), static_cast<GLsizei>(h), GL_RGBA, GL_UNSIGNED_BYTE, qglBuffer);
  return natresult(m, 5, INTTOVAL(0));
}

int qglFeedbackBuffer(void* c) {
  Memory* m = NATMEM(c);
  int type = QI(m, 1), size = QI(m, 0);
  if (size < 1 || size > QGL_FEEDBACK_MAX) return natresult(m, 2, NIL);
  float* a = static_cast<float*>(malloc((static_cast<size_t>(size) + 1) * sizeof(float)));
  if (!a) return natresult(m, 2, NIL);
  memset(a, 0, (static_cast<size_t>(size) + 1) * sizeof(float));
  a[0] = static_cast<float>(size);
  // Declared here, given back by the forget function (which pushobject also
  // runs when the block cannot be made).
  m->external((static_cast<int64_t>(size) + 1) * static_cast<int64_t>(sizeof(float)));
  int k = pushobject(m, a, feedbackBufferForget);
  if (k) return k;
  void* ctx = qglcurrent();
  if (ctx) {
    glFeedbackBuffer(size, static_cast<GLenum>(type), a + 1);
    // OpenGL keeps its previous array when it refuses this one (in
    // feedback mode, or a bad type).
    void* held = nullptr;
    glGetPointerv(GL_FEEDBACK_BUFFER_POINTER, &held);
    if (held == a + 1) {
      dropgone(m);
      auto it = handed().find(ctx);
      if (it != handed().end()) letgo(it->second);
      handed()[ctx] = Handed{a, false};
    }
  }
  return pushedresult(m, 2);
}

int qglFeedbackBufferGet(void* c) {
  Memory* m = NATMEM(c);
  uint32_t bv = m->get(1);
  int index = QI(m, 0);
  const float* a = static_cast<const float*>(qglobject(bv));
  if (!a || index < 0 || static_cast<float>(index) >= a[0]) return natresult(m, 2, NIL);
  return natresult(m, 2, FLOATTOVAL(a[index + 1]));
}
