// Partial application: fixargN gives f a value for its last argument and
// answers a function of one argument fewer. The copy of f's record keeps its
// code, globals or context and reference, and heads its bound-values list
// with the value; calls push the bound values after the caller's arguments,
// head first, so the value fixed last comes first.
#include <string>

#include "compiler.h"
#include "stdlib_core.h"
#include "stdlib_native.h"

static const int FIXARG_MAX = 16;

// With f and x on the stack.
static int stdlib_fixarg(void* context) {
  Memory* m = NATMEM(context);
  if (m->get(1) == NIL) return natresult(m, 2, NIL);
  int k;
  if ((k = m->push(m->get(0))) || (k = m->push(TABGET(VALTOPNT(m->get(2)), FUN_BOUND))) || (k = m->deftab(2)))
    return k;
  uint32_t copy = m->malloc(FUN_LENGTH, TYPE_TAB);
  if (!copy) return MTLERR_OM;
  uint32_t f = VALTOPNT(m->get(2));
  for (uint32_t i = 0; i < FUN_LENGTH; i++) m->tabset(copy, i, TABGET(f, i));
  TABSETRAW(copy, FUN_NBARGS, TABGET(f, FUN_NBARGS) - 2u);  // one argument fewer
  m->tabset(copy, FUN_BOUND, m->get(0));
  m->drop(1);
  return natresult(m, 2, PNTTOVAL(copy));
}

// fixargN: fun[fun[u1 ... u(N-1) u0]u100 u0]fun[u1 ... u(N-1)]u100.
static std::string fixargtype(int n) {
  std::string rest;
  for (int i = 1; i < n; i++) rest += (i > 1 ? " u" : "u") + std::to_string(i);
  std::string args = rest.empty() ? "u0" : rest + " u0";
  return "fun[fun[" + args + "]u100 u0]fun[" + rest + "]u100";
}

int coreaddfixarg(Compiler* c) {
  std::string names[FIXARG_MAX], types[FIXARG_MAX];
  const char* stdlibfixargname[FIXARG_MAX];
  const char* stdlibfixargtype[FIXARG_MAX];
  NATIVEVAL stdlibfixargval[FIXARG_MAX];
  int stdlibfixargcode[FIXARG_MAX];
  for (int i = 0; i < FIXARG_MAX; i++) {
    names[i] = "fixarg" + std::to_string(i + 1);
    types[i] = fixargtype(i + 1);
    stdlibfixargname[i] = names[i].c_str();
    stdlibfixargtype[i] = types[i].c_str();
    stdlibfixargval[i] = NATIVEFUN(stdlib_fixarg);
    stdlibfixargcode[i] = 2;
  }
  return c->addnative(FIXARG_MAX, stdlibfixargname, stdlibfixargval, stdlibfixargcode, stdlibfixargtype, c->m);
}
