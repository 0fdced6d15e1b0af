// Type nodes, unification, weak variables and copies.
//
// A type is a graph of heap tables; unifying two nodes links one
// representative to the other (no path shortening, no occurs check), and the
// link is made before the children are unified, so cyclic graphs terminate.
// Copies and the weak-variable walk mark their visits in the nodes' copy slot
// and clear them before returning. Every walk but the clearing one counts its
// levels and fails past TYPE_MAXNEST; the clearing walk goes only through
// marked nodes, in the order they were marked, so it is never deeper than
// the walk that marked them.
#include "compiler.h"
#include "prodbuffer.h"
#include "terminal.h"

static int kindof(uint32_t node) { return VALTOINT(TABGET(node, TYPEHEADER_CODE)); }
static uint32_t child(uint32_t node, int i) { return VALTOPNT(TABGET(node, TYPEHEADER_LENGTH + i)); }
static int nbchildren(uint32_t node) { return static_cast<int>(TABLEN(node)) - TYPEHEADER_LENGTH; }
static bool isvar(int kind) { return kind == TYPENAME_UNDEF || kind == TYPENAME_WEAK; }

// Named nodes keep their parameters in a separate table (nil when none).
static uint32_t params(uint32_t node) { return TABGET(node, TYPECORE_PARAMS); }
static int nbparams(uint32_t node) {
  uint32_t p = params(node);
  return p == NIL ? 0 : static_cast<int>(TABLEN(VALTOPNT(p)));
}
static uint32_t param(uint32_t node, int i) { return VALTOPNT(TABGET(VALTOPNT(params(node)), i)); }

// Counts one level of a type walk for as long as it lives, so that every
// return path gives the level back.
class TypeLevel {
 public:
  explicit TypeLevel(Compiler* c) : c(c) { c->typenest++; }
  ~TypeLevel() { c->typenest--; }
  TypeLevel(const TypeLevel&) = delete;
  TypeLevel& operator=(const TypeLevel&) = delete;
  bool over() const { return c->typenest > TYPE_MAXNEST; }

 private:
  Compiler* c;
};

int Compiler::typetoodeep() {
  m->term->printf(8, "Compiler : type too deep\n");
  return MTLERR_TYPE;
}

// A new node of the kind with `slots` child slots, all nil; 0 with *k set
// when it cannot be made: -1 out of memory, -7 past the compilation's bound.
uint32_t Compiler::newtypenode(int slots, int kind, int* k) {
  if (typenodelimit && ++typenodes > typenodelimit) {
    m->term->printf(8, "Compiler : type too large\n");
    *k = MTLERR_TYPE;
    return 0;
  }
  uint32_t node = m->mallocClear(TYPEHEADER_LENGTH + slots);
  if (!node) {
    *k = MTLERR_OM;
    return 0;
  }
  TABSETRAW(node, TYPEHEADER_CODE, INTTOVAL(kind));
  return node;
}

int Compiler::createnodetype(int kind) {
  int children = 0;
  if (kind == TYPENAME_FUN) children = 2;
  else if (kind == TYPENAME_LIST || kind == TYPENAME_TAB || kind == TYPENAME_REC) children = 1;
  int k;
  uint32_t node = newtypenode(children, kind, &k);
  if (!node) return k;
  return m->push(PNTTOVAL(node));
}

int Compiler::createnodetuple(int n) {
  int k;
  uint32_t node = newtypenode(n, TYPENAME_TUPLE, &k);
  if (!node) return k;
  for (int i = 0; i < n; i++) m->tabset(node, TYPEHEADER_LENGTH + i, m->get(n - 1 - i));
  m->drop(n);
  return m->push(PNTTOVAL(node));
}

int Compiler::createnodetupleval(int n) {
  int k;
  uint32_t node = newtypenode(n, TYPENAME_TUPLE, &k);
  if (!node) return k;
  for (int i = 0; i < n; i++) m->tabset(node, TYPEHEADER_LENGTH + i, m->get(2 * (n - 1 - i)));
  return m->push(PNTTOVAL(node));
}

int Compiler::createnodetypecore(uint32_t name) {
  int k;
  uint32_t node = newtypenode(2, TYPENAME_CORE, &k);
  if (!node) return k;
  m->tabset(node, TYPECORE_NAME, name);
  return m->push(PNTTOVAL(node));
}

int Compiler::createnodetypecore(const char* name) {
  if (m->pushstring(name)) return MTLERR_OM;
  int k = createnodetypecore(m->get(0));
  if (k) return k;
  m->stackset(m->getslot(1), m->get(0));
  m->drop(1);
  return 0;
}

uint32_t Compiler::actualtype(uint32_t node) {
  for (uint32_t link = TABGET(node, TYPEHEADER_ACTUAL); link != NIL; link = TABGET(node, TYPEHEADER_ACTUAL))
    node = VALTOPNT(link);
  return node;
}

uint32_t Compiler::argsfromfun(uint32_t node) { return VALTOPNT(TABGET(node, TYPEHEADER_LENGTH)); }

int Compiler::restoreactual(uint32_t a, uint32_t b, uint32_t linka, uint32_t linkb, int code) {
  m->tabset(a, TYPEHEADER_ACTUAL, linka);
  m->tabset(b, TYPEHEADER_ACTUAL, linkb);
  return code;
}

// Prints "Compiler : <r><middle><s>\n" at mask 8, naming only the two leaves.
void Compiler::leafline(uint32_t r, const char* middle, uint32_t s) {
  m->term->printf(8, "Compiler : ");
  echonode(kindof(r), r);
  m->term->printf(8, "%s", middle);
  echonode(kindof(s), s);
  m->term->printf(8, "\n");
}

// Two representatives may be unified when one is a variable or both have the
// same kind (and, for named types, the same name string block).
static bool compatible(uint32_t r, uint32_t s) {
  int kr = kindof(r), ks = kindof(s);
  if (isvar(kr) || isvar(ks)) return true;
  if (kr != ks) return false;
  return kr != TYPENAME_CORE || TABGET(r, TYPECORE_NAME) == TABGET(s, TYPECORE_NAME);
}

// Makes the variables of a node weak and clears the marks, even when the walk
// stopped on a type too deep.
static int goweak(Compiler* c, uint32_t node) {
  int k = c->recgoweak(node);
  c->recresetcopy(node);
  return k;
}

// Links one of two representatives to the other. A weak variable bound to a
// type makes that type's variables weak.
static int bind(Compiler* c, Memory* m, uint32_t r, uint32_t s) {
  int kr = kindof(r), ks = kindof(s);
  if (kr == TYPENAME_UNDEF || (kr == TYPENAME_WEAK && ks != TYPENAME_UNDEF)) {
    m->tabset(r, TYPEHEADER_ACTUAL, PNTTOVAL(s));
    return kr == TYPENAME_WEAK ? goweak(c, s) : 0;
  }
  m->tabset(s, TYPEHEADER_ACTUAL, PNTTOVAL(r));
  return ks == TYPENAME_WEAK ? goweak(c, r) : 0;
}

typedef int (Compiler::*UNIFY)(uint32_t, uint32_t);

// Children of two representatives of the same kind, with the given unifier.
static int unifchildren(Compiler* c, UNIFY f, uint32_t r, uint32_t s) {
  int kind = kindof(r);
  if (kind == TYPENAME_FUN || kind == TYPENAME_LIST || kind == TYPENAME_TAB || kind == TYPENAME_TUPLE) {
    int n = nbchildren(r);
    if (n != nbchildren(s)) return MTLERR_TYPE;
    for (int i = 0; i < n; i++) {
      int k = (c->*f)(child(r, i), child(s, i));
      if (k) return k;
    }
    return 0;
  }
  if (kind == TYPENAME_CORE) {
    int n = nbparams(r);
    if (params(r) == NIL && params(s) == NIL) return 0;
    if (params(r) == NIL || params(s) == NIL || n != nbparams(s)) return MTLERR_TYPE;
    for (int i = 0; i < n; i++) {
      int k = (c->*f)(param(r, i), param(s, i));
      if (k) return k;
    }
  }
  return 0;
}

int Compiler::recunif(uint32_t a, uint32_t b) {
  TypeLevel level(this);
  if (level.over()) return typetoodeep();
  uint32_t r = actualtype(a), s = actualtype(b);
  if (r == s) return 0;
  if (!compatible(r, s)) {
    leafline(r, " cannot be unified with ", s);
    return MTLERR_TYPE;
  }
  int k = bind(this, m, r, s);
  if (!k && kindof(r) == kindof(s)) k = unifchildren(this, &Compiler::recunif, r, s);
  return k ? restoreactual(r, s, NIL, NIL, k) : 0;
}

int Compiler::recunifbigger(uint32_t a, uint32_t b) {
  TypeLevel level(this);
  if (level.over()) return typetoodeep();
  uint32_t r = actualtype(a), s = actualtype(b);
  if (r == s) return 0;
  if (!compatible(r, s)) {
    leafline(r, " cannot be unified with ", s);
    return MTLERR_TYPE;
  }
  int kr = kindof(r), ks = kindof(s);
  if (ks == TYPENAME_UNDEF && kr != TYPENAME_UNDEF) {
    leafline(r, " is smaller than ", s);
    return MTLERR_TYPE;
  }
  if (kr == TYPENAME_UNDEF && a != r) {
    m->term->printf(8, "Compiler : u* already unified\n");
    return MTLERR_TYPE;
  }
  int k = bind(this, m, r, s);
  if (!k && kr == ks) k = unifchildren(this, &Compiler::recunifbigger, r, s);
  return k ? restoreactual(r, s, NIL, NIL, k) : 0;
}

int Compiler::reportunif(int code, uint32_t a, uint32_t b, const char* middle) {
  Prodbuffer out;
  out.printf("Compiler :\n ");
  echograph(&out, a);
  out.printf("%s", middle);
  echograph(&out, b);
  out.printf("\n");
  out.addchar(0);
  m->term->printf(8, "%s", out.getstart());
  return code;
}

int Compiler::unif(uint32_t a, uint32_t b) {
  int k = recunif(a, b);
  return k ? reportunif(k, a, b, "\ndoes not match with\n ") : 0;
}

int Compiler::unifbigger(uint32_t a, uint32_t b) {
  int k = recunifbigger(a, b);
  return k ? reportunif(k, a, b, "\ndoes not match with or is smaller than\n ") : 0;
}

// Stack: argument type, fun type on top -> the fun's result type.
int Compiler::unif_argfun() {
  uint32_t f = actualtype(VALTOPNT(m->get(0)));
  if (kindof(f) != TYPENAME_FUN) return MTLERR_TYPE;
  int k = unif(argsfromfun(f), VALTOPNT(m->get(1)));
  if (k) return k;
  m->stackset(m->getslot(1), TABGET(f, TYPEHEADER_LENGTH + 1));
  m->drop(1);
  return 0;
}

// ---- weak variables ----

int Compiler::recgoweak(uint32_t node) {
  TypeLevel level(this);
  if (level.over()) return typetoodeep();
  uint32_t r = actualtype(node);
  int kind = kindof(r);
  if (kind == TYPENAME_WEAK || TABGET(r, TYPEHEADER_COPY) != NIL) return 0;
  TABSETRAW(r, TYPEHEADER_COPY, INTTOVAL(1));
  int k = 0;
  if (kind == TYPENAME_UNDEF) {
    TABSETRAW(r, TYPEHEADER_CODE, INTTOVAL(TYPENAME_WEAK));
  } else if (kind == TYPENAME_CORE) {
    for (int i = 0; i < nbparams(r) && !k; i++) k = recgoweak(param(r, i));
  } else if (kind != TYPENAME_REC) {
    for (int i = 0; i < nbchildren(r) && !k; i++) k = recgoweak(child(r, i));
  }
  return k;
}

// Clears the copy slots set by copytype or recgoweak, walking only through
// marked nodes.
void Compiler::recresetcopy(uint32_t node) {
  uint32_t r = actualtype(node);
  if (TABGET(r, TYPEHEADER_COPY) == NIL) return;
  TABSETRAW(r, TYPEHEADER_COPY, NIL);
  int kind = kindof(r);
  if (kind == TYPENAME_CORE) {
    for (int i = 0; i < nbparams(r); i++) recresetcopy(param(r, i));
  } else if (kind != TYPENAME_REC && !isvar(kind)) {
    for (int i = 0; i < nbchildren(r); i++) recresetcopy(child(r, i));
  }
}

// ---- copies ----

int Compiler::copytype(uint32_t node) {
  int k = reccopytype(node);
  recresetcopy(node);
  return k;
}

// Pushes the copy of a node. Weak variables and parameterless named types are
// shared; every other node is copied once, so sharing and cycles survive.
int Compiler::reccopytype(uint32_t node) {
  TypeLevel level(this);
  if (level.over()) return typetoodeep();
  uint32_t r = actualtype(node);
  uint32_t done = TABGET(r, TYPEHEADER_COPY);
  if (done != NIL) return m->push(done);
  int kind = kindof(r);
  if (kind == TYPENAME_WEAK || kind == TYPENAME_REC || (kind == TYPENAME_CORE && params(r) == NIL))
    return m->push(PNTTOVAL(r));

  int k;
  if (kind == TYPENAME_TUPLE) {
    uint32_t t = newtypenode(nbchildren(r), TYPENAME_TUPLE, &k);
    if (!t) return k;
    k = m->push(PNTTOVAL(t));
  } else if (kind == TYPENAME_CORE) {
    k = createnodetypecore(TABGET(r, TYPECORE_NAME));
  } else {
    k = createnodetype(kind);
  }
  if (k) return k;
  uint32_t copy = VALTOPNT(m->get(0));
  m->tabset(r, TYPEHEADER_COPY, PNTTOVAL(copy));

  if (kind == TYPENAME_CORE) {
    int n = nbparams(r);
    for (int i = 0; i < n; i++)
      if ((k = reccopytype(param(r, i)))) return k;
    if ((k = m->deftab(n))) return k;
    m->tabset(copy, TYPECORE_PARAMS, m->pull());
    return 0;
  }
  if (kind == TYPENAME_UNDEF) return 0;
  for (int i = 0; i < nbchildren(r); i++) {
    if ((k = reccopytype(child(r, i)))) return k;
    m->tabset(copy, TYPEHEADER_LENGTH + i, m->pull());
  }
  return 0;
}
