// Label lists: small maps kept on the value stack while one declaration is
// compiled (locals, globals, type variables, printed names). A list is a
// chain of [name, value, data, next], newest first, whose head sits in the
// stack slot at a given index.
#include <cstring>

#include "compiler.h"

int Compiler::addlabel(int list, const char* name, uint32_t value, uint32_t data) {
  if (m->pushstring(name ? name : "")) return MTLERR_OM;
  m->push(value);
  m->push(data);
  m->push(*stackslot(list));
  if (m->deftab(LABEL_LENGTH)) return MTLERR_OM;
  m->stackset(stackslot(list), m->pull());
  return 0;
}

int Compiler::nblabels(int list) {
  int n = 0;
  for (uint32_t w = *stackslot(list); w != NIL; w = TABGET(VALTOPNT(w), LABEL_NEXT)) n++;
  return n;
}

void Compiler::removenlabels(int list, int n) {
  uint32_t w = *stackslot(list);
  for (; n > 0 && w != NIL; n--) w = TABGET(VALTOPNT(w), LABEL_NEXT);
  m->stackset(stackslot(list), w);
}

int Compiler::searchlabel_byname(int list, const char* name, uint32_t* value, uint32_t* data) {
  for (uint32_t w = *stackslot(list); w != NIL; w = TABGET(VALTOPNT(w), LABEL_NEXT)) {
    uint32_t label = VALTOPNT(w);
    uint32_t s = TABGET(label, LABEL_NAME);
    if (s == NIL || strcmp(STRSTART(VALTOPNT(s)), name)) continue;
    if (value) *value = TABGET(label, LABEL_VAL);
    if (data) *data = TABGET(label, LABEL_DATA);
    return 0;
  }
  return -1;
}

int Compiler::searchlabel_byval(int list, uint32_t value, const char** name) {
  for (uint32_t w = *stackslot(list); w != NIL; w = TABGET(VALTOPNT(w), LABEL_NEXT)) {
    uint32_t label = VALTOPNT(w);
    if (TABGET(label, LABEL_VAL) != value) continue;
    uint32_t s = TABGET(label, LABEL_NAME);
    if (name) *name = s == NIL ? "" : STRSTART(VALTOPNT(s));
    return 0;
  }
  return -1;
}

// Slot 0 gets the oldest label's data, so the tuple is in order of addition.
uint32_t Compiler::tuplefromlabels(int list) {
  int n = nblabels(list);
  uint32_t t = m->malloc(n, TYPE_TAB);
  if (!t) return 0;
  uint32_t w = *stackslot(list);
  for (int i = n - 1; i >= 0; i--) {
    m->tabset(t, i, TABGET(VALTOPNT(w), LABEL_DATA));
    w = TABGET(VALTOPNT(w), LABEL_NEXT);
  }
  return t;
}
