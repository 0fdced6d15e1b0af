// Type text: the signatures of natives tables and the types written in source.
//
//   type := I | S | Name | Name(type ... type) | u<n> | w<n> | _ | r<n>
//         | list type | tab type | fun type type | [type ... type]
//
// The text comes from source files, so every token is checked before it is
// used and nesting is bounded: the parser recurses once per level.
#include <cstring>

#include "compiler.h"
#include "parser.h"
#include "terminal.h"

int Compiler::typeerror(const char* format, const char* arg) {
  m->term->printf(1, format, arg);
  return MTLERR_SN;
}

int Compiler::typeerror(const char* format, int a, int b) {
  m->term->printf(1, format, a, b);
  return MTLERR_SN;
}

// A letter followed by decimal digits only (none counts too).
static bool isvarname(const char* token, char letter) { return token[0] == letter && isdecimal(token + 1); }

// The N of r<N>, clamped so that absurd digit strings stay out of range.
static int recnumber(const char* digits) {
  int n = 0;
  for (; *digits; digits++) n = n > 100000000 ? n : n * 10 + (*digits - '0');
  return n;
}

int Compiler::parsegraph(Parser* p, uint32_t package, int noparam, int depth, int labels, int inargs, int* rec) {
  const char* token = p->next(0);
  if (!token) return typeerror("Compiler : uncomplete type reaches EOF\n", "");
  if (depth >= TYPE_MAXDEPTH) return typeerror("Compiler : type too deep at %s\n", token);

  uint32_t found;
  if (!searchlabel_byname(labels, token, &found, nullptr)) return m->push(found);

  int k;
  if (isvarname(token, 'w')) {
    if ((k = createnodetype(TYPENAME_WEAK))) return k;
    return addlabel(labels, token, m->get(0), NIL);
  }
  if (!strcmp(token, "_")) return createnodetype(TYPENAME_WEAK);
  if (isvarname(token, 'u')) {
    if (noparam) return typeerror("Compiler : polymorphism (%s) not accepted here\n", token);
    if (!inargs) return typeerror("Compiler : cannot accept linked variable %s here\n", token);
    if ((k = createnodetype(TYPENAME_UNDEF))) return k;
    return addlabel(labels, token, m->get(0), NIL);
  }
  if (isvarname(token, 'r')) {
    int n = recnumber(token + 1);
    if (n >= depth) return typeerror("Compiler : recursivity out of range %d [0 %d[\n", n, depth);
    if ((k = createnodetype(TYPENAME_REC))) return k;
    TABSETRAW(VALTOPNT(m->get(0)), TYPEREC_N, INTTOVAL(n));
    *rec = 1;
    return 0;
  }
  int kind = !strcmp(token, "tab") ? TYPENAME_TAB : !strcmp(token, "list") ? TYPENAME_LIST : -1;
  if (kind >= 0) {
    if ((k = parsegraph(p, package, noparam, depth + 1, labels, inargs, rec))) return k;
    if ((k = createnodetype(kind))) return k;
    m->tabset(VALTOPNT(m->get(0)), TYPEHEADER_LENGTH, m->get(1));
    m->stackset(m->getslot(1), m->get(0));
    m->drop(1);
    return 0;
  }
  if (!strcmp(token, "fun")) return parsefun(p, package, noparam, depth, labels, inargs, rec);
  if (!strcmp(token, "[")) return parsetuple(p, package, noparam, depth, labels, inargs, rec);
  if (islabel(token)) {
    uint32_t ref = searchtype(package, token);
    if (!ref) return typeerror("Compiler : unknown type %s\n", token);
    return parsecore(p, package, ref, noparam, depth, labels, inargs, rec);
  }
  return typeerror("Compiler : unknown token %s\n", token);
}

// fun A R. When this function type is not itself inside an argument part,
// the variables its argument part introduced belong to it alone: their
// labels are unlinked once R has been read.
int Compiler::parsefun(Parser* p, uint32_t package, int noparam, int depth, int labels, int inargs, int* rec) {
  int before = nblabels(labels);
  int k = parsegraph(p, package, noparam, depth + 1, labels, 1, rec);
  if (k) return k;
  int afterargs = nblabels(labels);
  if ((k = parsegraph(p, package, noparam, depth + 1, labels, inargs, rec))) return k;
  if (!inargs && afterargs > before) {
    int fromresult = nblabels(labels) - afterargs;
    int fromargs = afterargs - before;
    if (fromresult == 0) {
      removenlabels(labels, fromargs);
    } else {
      uint32_t last = *stackslot(labels);  // the oldest label of the result
      for (int i = 1; i < fromresult; i++) last = TABGET(VALTOPNT(last), LABEL_NEXT);
      uint32_t rest = TABGET(VALTOPNT(last), LABEL_NEXT);
      for (int i = 0; i < fromargs; i++) rest = TABGET(VALTOPNT(rest), LABEL_NEXT);
      m->tabset(VALTOPNT(last), LABEL_NEXT, rest);
    }
  }
  if ((k = createnodetype(TYPENAME_FUN))) return k;
  uint32_t f = VALTOPNT(m->get(0));
  m->tabset(f, TYPEHEADER_LENGTH, m->get(2));
  m->tabset(f, TYPEHEADER_LENGTH + 1, m->get(1));
  m->stackset(m->getslot(2), m->get(0));
  m->drop(2);
  return 0;
}

int Compiler::parsetuple(Parser* p, uint32_t package, int noparam, int depth, int labels, int inargs, int* rec) {
  int n = 0;
  for (;;) {
    const char* token = p->next(0);
    if (!token) return typeerror("Compiler : uncomplete type reaches EOF\n", "");
    if (!strcmp(token, "]")) break;
    p->giveback();
    int k = parsegraph(p, package, noparam, depth + 1, labels, inargs, rec);
    if (k) return k;
    n++;
  }
  return createnodetuple(n);
}

// A declared type: its own node when it has no parameters, else a new node
// sharing its name string, with the k parameters written in parentheses.
int Compiler::parsecore(Parser* p, uint32_t package, uint32_t ref, int noparam, int depth, int labels, int inargs,
                        int* rec) {
  uint32_t decl = VALTOPNT(TABGET(ref, REF_TYPE));
  int n = TABGET(decl, TYPECORE_PARAMS) == NIL ? 0 : static_cast<int>(TABLEN(VALTOPNT(TABGET(decl, TYPECORE_PARAMS))));
  if (!n) return m->push(PNTTOVAL(decl));

  const char* token = p->next(0);
  if (!token) return typeerror("Compiler : '(' expected (found EOF)\n", "");
  if (strcmp(token, "(")) return typeerror("Compiler : '(' expected (found '%s')\n", token);
  for (int i = 0; i < n; i++) {
    int k = parsegraph(p, package, noparam, depth + 1, labels, inargs, rec);
    if (k) return k;
  }
  token = p->next(0);
  if (!token) return typeerror("Compiler : ')' expected (found EOF)\n", "");
  if (strcmp(token, ")")) return typeerror("Compiler : ')' expected (found '%s')\n", token);
  int k = m->deftab(n);
  if (k) return k;
  if ((k = createnodetypecore(TABGET(decl, TYPECORE_NAME)))) return k;
  m->tabset(VALTOPNT(m->get(0)), TYPECORE_PARAMS, m->get(1));
  m->stackset(m->getslot(1), m->get(0));
  m->drop(1);
  return 0;
}

int Compiler::creategraph(Parser* p, uint32_t package, int noparam, int labels) {
  int rec = 0;
  int k = parsegraph(p, package, noparam, 0, labels, 0, &rec);
  if (k) return k;
  return rec ? parse_rnode(VALTOPNT(m->get(0))) : 0;
}

int Compiler::creategraph(Parser* p, uint32_t package, int noparam) {
  int k = m->push(NIL);
  if (k) return k;
  int labels = stackindex();
  if ((k = creategraph(p, package, noparam, labels))) return k;
  m->stackset(stackslot(labels), m->get(0));
  m->drop(1);
  return 0;
}

int Compiler::creategraph(const char* text, uint32_t package, int noparam) {
  Parser p(m->term, text);
  return creategraph(&p, package, noparam);
}

// ---- recursion nodes ----

// Links every r<N> to the N-th enclosing constructor. The path of
// constructors from the root lies on the value stack from index pathbase.
int Compiler::parse_rnode(uint32_t root) {
  int pathbase = stackindex() + 1;
  int k = rnodewalk(root, pathbase);
  m->drop(stackindex() - pathbase + 1);
  return k;
}

int Compiler::rnodewalk(uint32_t node, int pathbase) {
  int kind = VALTOINT(TABGET(node, TYPEHEADER_CODE));
  if (kind == TYPENAME_REC) {
    if (TABGET(node, TYPEHEADER_ACTUAL) != NIL) return 0;  // linked already
    int n = VALTOINT(TABGET(node, TYPEREC_N));
    int top = stackindex();
    if (n < 0 || top - n < pathbase) return 0;  // the parser checked the range
    m->tabset(node, TYPEHEADER_ACTUAL, *stackslot(top - n));
    return 0;
  }
  uint32_t children = NIL;
  int first = TYPEHEADER_LENGTH, count = 0;
  if (kind == TYPENAME_FUN || kind == TYPENAME_LIST || kind == TYPENAME_TAB || kind == TYPENAME_TUPLE) {
    children = PNTTOVAL(node);
    count = static_cast<int>(TABLEN(node)) - TYPEHEADER_LENGTH;
  } else if (kind == TYPENAME_CORE && TABGET(node, TYPECORE_PARAMS) != NIL) {
    children = TABGET(node, TYPECORE_PARAMS);
    first = 0;
    count = static_cast<int>(TABLEN(VALTOPNT(children)));
  } else {
    return 0;  // variables and parameterless named types are leaves
  }
  int k = m->push(PNTTOVAL(node));
  if (k) return k;
  for (int i = 0; i < count && !k; i++) k = rnodewalk(VALTOPNT(TABGET(VALTOPNT(children), first + i)), pathbase);
  m->drop(1);
  return k;
}
