#include "heapout.h"

#include <cstring>

#include "memory.h"

constexpr int64_t HEAPOUT_SMALL = 1 << 16;

Heapout::Heapout(Memory* mem, int64_t most) : m(mem), limit(most < 0 || most > MAX_LENGTH ? MAX_LENGTH : most) {}

int Heapout::begin(int64_t room) {
  if (room > limit) room = limit;
  if (room < 1) room = 1;
  int k = m->pushnosrc(static_cast<int>(room));
  // A guess the heap cannot hold is no failure yet: the string grows from
  // less, as far as the bytes need.
  if (k == MTLERR_OM && room > HEAPOUT_SMALL) k = m->pushnosrc(static_cast<int>(room = HEAPOUT_SMALL));
  if (k) return k;
  at = STRSTART(VALTOPNT(m->get(0)));
  len = 0;
  cap = room;
  err = 0;
  return 0;
}

bool Heapout::add(const char* bytes, int64_t n) {
  if (n <= 0) return !err;
  char* to = space(n);
  if (!to) return false;
  memcpy(to, bytes, static_cast<size_t>(n));
  len += n;
  return true;
}

char* Heapout::space(int64_t n) {
  if (err) return nullptr;
  if (n > cap - len && !grow(n)) return nullptr;
  return at + len;
}

// To room for n more bytes, doubling at least.
bool Heapout::grow(int64_t n) {
  if (n > limit - len) {
    fail(MTLERR_LENGTH);
    return false;
  }
  int64_t grown = cap * 2 < len + n ? len + n : cap * 2;
  if (grown > limit) grown = limit;
  // The new string goes over the old one, which stays on the stack (and
  // so alive) while its bytes are copied.
  int k = m->pushnosrc(static_cast<int>(grown));
  if (k) {
    fail(k);
    return false;
  }
  char* to = STRSTART(VALTOPNT(m->get(0)));
  memcpy(to, STRSTART(VALTOPNT(m->get(1))), static_cast<size_t>(len));
  m->stackset(m->getslot(1), m->get(0));
  m->drop(1);
  at = to;
  cap = grown;
  return true;
}

// No room left: addchar comes here, and drops its byte too.
void Heapout::fail(int code) {
  err = code;
  cap = len;
}

int Heapout::finish() {
  m->cutstring(VALTOPNT(m->get(0)), static_cast<int>(len));
  return err;
}
