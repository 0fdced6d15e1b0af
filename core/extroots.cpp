#include "extroots.h"

#include "heap.h"
#include "memory.h"

int Extroots::start() {
  uint32_t t = m->mallocClear(EXTROOTS_SLOTS);
  if (!t || m->addroot(t)) return MTLERR_OM;
  table = t;
  nextkind = 0;
  return 0;
}

void Extroots::stop() {
  if (!table) return;
  // Newest first; each kill removes its own shell (and its children's).
  for (uint32_t all = TABGET(table, EXTROOTS_ALL); all != NIL; all = TABGET(table, EXTROOTS_ALL))
    kill(VALTOPNT(TABGET(VALTOPNT(all), 0)), 0);
  m->removeroot(table);
  table = 0;  // freed by the collections that follow the stop
}

bool Extroots::any() const { return table && TABGET(table, EXTROOTS_ALL) != NIL; }

int Extroots::bucket(int kind, uint32_t key) {
  uint32_t a = key + 16u * static_cast<uint32_t>(kind);
  return static_cast<int>(((a & 255) + ((a >> 8) & 255) + ((a >> 16) & 255) + (a >> 24)) & 255);
}

int Extroots::registerextroot(int kind, uint32_t key, uint32_t parent, EXTROOTCB callback, void* arg) {
  if (!table) return -1;
  int depth = m->getstackused();
  // Everything made here stays on the stack until it is linked, since any
  // allocation may collect. Both cells are made before either is linked so
  // that a failure leaves the registry as it was.
  if (m->push(parent) || m->pushpnt(reinterpret_cast<void*>(callback)) || m->pushpnt(arg) ||
      m->pushmallocClear(XSHELL_LENGTH) || m->pushmallocClear(2) || m->pushmallocClear(2)) {
    int extra = m->getstackused() - depth;
    if (extra > 0) m->drop(extra);
    return -1;
  }
  int b = bucket(kind, key);
  uint32_t shellref = m->get(2);
  uint32_t shell = VALTOPNT(shellref);
  m->tabset(shell, XSHELL_VALUE, m->get(6));
  m->tabset(shell, XSHELL_KIND, INTTOVAL(kind));
  m->tabset(shell, XSHELL_KEYLO, INTTOVAL(static_cast<int32_t>(key & 0xFFFF)));
  m->tabset(shell, XSHELL_KEYHI, INTTOVAL(static_cast<int32_t>(key >> 16)));
  m->tabset(shell, XSHELL_PARENT, m->get(5));
  m->tabset(shell, XSHELL_CALLBACK, m->get(4));
  m->tabset(shell, XSHELL_ARG, m->get(3));
  m->tabset(shell, XSHELL_BUCKET, INTTOVAL(b));
  const int heads[2] = {EXTROOTS_ALL, b};
  for (int i = 0; i < 2; i++) {
    uint32_t cell = VALTOPNT(m->get(i));
    m->tabset(cell, 0, shellref);
    m->tabset(cell, 1, TABGET(table, heads[i]));
    m->tabset(table, heads[i], PNTTOVAL(cell));
  }
  m->drop(6);
  return 0;
}

// The bucket cell of the newest shell of (kind, key); 0 when none.
uint32_t Extroots::findcell(int kind, uint32_t key) {
  if (!table) return 0;
  uint32_t k = INTTOVAL(kind);
  uint32_t lo = INTTOVAL(static_cast<int32_t>(key & 0xFFFF));
  uint32_t hi = INTTOVAL(static_cast<int32_t>(key >> 16));
  for (uint32_t w = TABGET(table, bucket(kind, key)); w != NIL; w = TABGET(VALTOPNT(w), 1)) {
    uint32_t shell = VALTOPNT(TABGET(VALTOPNT(w), 0));
    if (TABGET(shell, XSHELL_KIND) == k && TABGET(shell, XSHELL_KEYLO) == lo && TABGET(shell, XSHELL_KEYHI) == hi)
      return VALTOPNT(w);
  }
  return 0;
}

uint32_t Extroots::searchextroot(int kind, uint32_t key) {
  uint32_t cell = findcell(kind, key);
  return cell ? TABGET(VALTOPNT(TABGET(cell, 0)), XSHELL_VALUE) : NIL;
}

uint32_t Extroots::searchextrootshell(int kind, uint32_t key) {
  uint32_t cell = findcell(kind, key);
  return cell ? TABGET(cell, 0) : NIL;
}

// Takes the cell holding shellref out of the chain headed in the table's slot.
void Extroots::unlink(int slot, uint32_t shellref) {
  uint32_t prev = 0;
  for (uint32_t w = TABGET(table, slot); w != NIL; w = TABGET(VALTOPNT(w), 1)) {
    uint32_t cell = VALTOPNT(w);
    if (TABGET(cell, 0) != shellref) {
      prev = cell;
      continue;
    }
    if (prev) m->tabset(prev, 1, TABGET(cell, 1));
    else m->tabset(table, slot, TABGET(cell, 1));
    return;
  }
}

// The newest shell whose parent is value (block address); 0 when none.
uint32_t Extroots::firstchild(uint32_t value) {
  for (uint32_t w = TABGET(table, EXTROOTS_ALL); w != NIL; w = TABGET(VALTOPNT(w), 1)) {
    uint32_t shell = VALTOPNT(TABGET(VALTOPNT(w), 0));
    if (TABGET(shell, XSHELL_PARENT) == value) return shell;
  }
  return 0;
}

void Extroots::kill(uint32_t shell, int flag) {
  EXTROOTCB callback = reinterpret_cast<EXTROOTCB>(PNTBLOCKGET(VALTOPNT(TABGET(shell, XSHELL_CALLBACK))));
  void* arg = PNTBLOCKGET(VALTOPNT(TABGET(shell, XSHELL_ARG)));
  callback(arg, TABGET(shell, XSHELL_VALUE), flag);
}

int Extroots::removeextroot(int kind, uint32_t key) {
  uint32_t cell = findcell(kind, key);
  if (!cell) return -1;
  uint32_t shellref = TABGET(cell, 0);
  uint32_t shell = VALTOPNT(shellref);
  uint32_t value = TABGET(shell, XSHELL_VALUE);
  unlink(VALTOINT(TABGET(shell, XSHELL_BUCKET)), shellref);
  unlink(EXTROOTS_ALL, shellref);
  // Nil as a parent means "no parent": a resource whose value is nil has no
  // children, and matching on it would kill every parentless resource.
  if (value == NIL) return 0;
  // Each kill removes its child's shell, so the scan starts over each time.
  while (table) {
    uint32_t child = firstchild(value);
    if (!child) break;
    kill(child, 1);
  }
  return 0;
}
