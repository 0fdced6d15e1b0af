// The `search` instruction: a function looked up by name at run time.
#include "compiler.h"
#include "interpreter.h"
#include "memory.h"
#include "util.h"

// Stack: name package type (the type on top) -> the function value or nil.
// The value is found when the name is a function (registration code 0 or
// more) whose type is at least as general as the wanted one.
int Interpreter::search() {
  uint32_t type = m->get(0), package = m->get(1), name = m->get(2);
  uint32_t found = NIL;
  // A nil package (an Env value may be nil) finds nothing, like a nil name.
  if (name != NIL && package != NIL && type != NIL) {
    Compiler* c = m->util->compiler;
    uint32_t ref = c->searchref(VALTOPNT(package), STRSTART(VALTOPNT(name)));
    if (ref && VALTOINT(TABGET(ref, REF_CODE)) >= 0) {
      // The copy is instantiated against the wanted type; it stays pushed
      // (reachable) while the unification allocates nothing but may print.
      int k = c->copytype(VALTOPNT(TABGET(ref, REF_TYPE)));
      if (k) return k;
      if (c->recunifbigger(VALTOPNT(m->get(0)), VALTOPNT(type)) == 0) found = TABGET(ref, REF_VAL);
      m->drop(1);
    }
  }
  m->drop(2);
  m->stackset(m->getslot(0), found);
  return 0;
}
