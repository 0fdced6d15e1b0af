// Control terms (if, while, for, let, match) and local patterns.
//
// Branches that can end a function (both arms of an if, the body of a let,
// every case of a match) are followed only by a forward goto, so a call at
// their end reaches ret through gotos alone and runs as a tail call.
#include <cstring>
#include <string>
#include <vector>

#include "compile_internal.h"
#include "prodbuffer.h"
#include "terminal.h"

// A new local named `name` in the next frame slot (the number of labels),
// with the given type; the frame grows to hold it.
int Compiler::addlocal(const char* name, uint32_t type, int* slot) {
  int k = nblocalnames;
  NYD_TRY(addlabel(locals, name, INTTOVAL(k), type));
  nblocalnames = k + 1;
  if (k + 1 > nblocals) nblocals = k + 1;
  *slot = k;
  return 0;
}

// Ends a scope: the locals bound since there were `count` are dropped.
void Compiler::removelocals(int count) {
  removenlabels(locals, nblocalnames - count);
  nblocalnames = count;
}

// if cond then e1 [else e2]: cond, else L1, e1, goto L2, L1: e2 (or nil), L2:
int Compiler::parseif() {
  NYD_TRY(parseexpression());
  NYD_TRY(unif(typeat(0), stdtype(STDTYPE_I)));
  m->drop(1);
  NYD_TRY(parser->parsekeyword("then"));
  int toelse = bcjump(OPelse);
  NYD_TRY(parseexpression());
  int toend = bcjump(OPgoto);
  bcpatch(toelse);
  if (istoken(parser->next(0), "else")) {
    NYD_TRY(parseexpression());
  } else {
    parser->giveback();
    bc->addchar(static_cast<char>(OPnil));
    NYD_TRY(createnodetype(TYPENAME_UNDEF));
  }
  bcpatch(toend);
  NYD_TRY(unif(typeat(0), typeat(1)));
  m->drop(1);
  return 0;
}

// while cond do body: nil, L0: cond, else L1, drop, body, goto L0, L1:
int Compiler::parsewhile() {
  bc->addchar(static_cast<char>(OPnil));
  int loop = bc->getsize();
  NYD_TRY(parseexpression());
  NYD_TRY(unif(typeat(0), stdtype(STDTYPE_I)));
  m->drop(1);
  NYD_TRY(parser->parsekeyword("do"));
  int toend = bcjump(OPelse);
  bc->addchar(static_cast<char>(OPdrop));
  NYD_TRY(parseexpression());
  bcgoto(OPgoto, loop);
  bcpatch(toend);
  return 0;
}

// for name = init; cond [; step] do body. The loop variable lives in a frame
// slot; without a step it is an int that the loop increments.
int Compiler::parsefor() {
  const char* token = parser->next(0);
  if (!token) return expected("label", nullptr);
  if (!islabel(token)) return expected("label", token);
  std::string name(token);
  NYD_TRY(parser->parsekeyword("="));
  NYD_TRY(parseexpression());
  int slot;
  NYD_TRY(addlocal(name.c_str(), m->get(0), &slot));
  // The label keeps the loop variable's type.
  uint32_t vartype = m->get(0);
  m->drop(1);
  bc_byte_or_int(slot, OPslocb, OPsloc);
  NYD_TRY(parser->parsekeyword(";"));
  bc->addchar(static_cast<char>(OPnil));
  int loop = bc->getsize();
  NYD_TRY(parseexpression());
  NYD_TRY(unif(typeat(0), stdtype(STDTYPE_I)));
  m->drop(1);
  int toend = bcjump(OPelse);
  token = parser->next(0);
  if (!token) return expected("'do'", nullptr);
  int restart;
  if (strcmp(token, ";")) {
    parser->giveback();
    NYD_TRY(unif(VALTOPNT(vartype), stdtype(STDTYPE_I)));
    NYD_TRY(parser->parsekeyword("do"));
    bc->addchar(static_cast<char>(OPdrop));
    NYD_TRY(parseexpression());
    bc_byte_or_int(slot, OPrlocb, OPrloc);
    bc->addchar(static_cast<char>(OPintb));
    bc->addchar(1);
    bc->addchar(static_cast<char>(OPadd));
    bc_byte_or_int(slot, OPslocb, OPsloc);
    restart = loop;
  } else {
    int tobody = bcjump(OPgoto);
    restart = bc->getsize();
    NYD_TRY(parseexpression());
    NYD_TRY(unif(typeat(0), VALTOPNT(vartype)));
    m->drop(1);
    bc_byte_or_int(slot, OPslocb, OPsloc);
    bcgoto(OPgoto, loop);
    NYD_TRY(parser->parsekeyword("do"));
    bcpatch(tobody);
    bc->addchar(static_cast<char>(OPdrop));
    NYD_TRY(parseexpression());
  }
  bcgoto(OPgoto, restart);
  bcpatch(toend);
  removelocals(slot);
  return 0;
}

// let e -> pattern in body: the pattern's names are visible in body only,
// and their slots are free again after it.
int Compiler::parselet() {
  NYD_TRY(parseexpression());
  NYD_TRY(parser->parsekeyword("->"));
  int before = nblocalnames;
  NYD_TRY(parselocals());
  NYD_TRY(unif(typeat(0), typeat(1)));
  m->drop(2);
  NYD_TRY(parser->parsekeyword("in"));
  NYD_TRY(parseexpression());
  removelocals(before);
  return 0;
}

// Tuple pattern [p0 p1 ...]: dup, fetch i, pattern for each element that is
// not "_", then drop; the value must have exactly that many elements.
static int tuplepattern(Compiler* c) {
  int i = 0;
  for (;; i++) {
    const char* token = c->parser->next(0);
    if (!token) return c->expected("']'", nullptr);
    if (!strcmp(token, "]")) break;
    if (!strcmp(token, "_")) {
      NYD_TRY(c->createnodetype(TYPENAME_UNDEF));
      continue;
    }
    c->parser->giveback();
    c->bc->addchar(static_cast<char>(OPdup));
    c->bc_byte_or_int(i, OPfetchb, OPfetch);
    NYD_TRY(c->parselocals());
  }
  c->bc->addchar(static_cast<char>(OPdrop));
  return c->createnodetuple(i);
}

// List pattern (p0 :: p1 :: ... :: rest): first reads each head, fetch.b 1
// moves to the tail; a name before ")" takes the rest of the list.
static int listpattern(Compiler* c) {
  Memory* m = c->m;
  NYD_TRY(c->createnodetype(TYPENAME_UNDEF));
  NYD_TRY(c->createnodetype(TYPENAME_LIST));
  m->tabset(c->typeat(0), TYPEHEADER_LENGTH, m->get(1));
  m->stackset(m->getslot(1), m->get(0));
  m->drop(1);
  for (;;) {
    uint32_t list = c->typeat(0);
    uint32_t element = TABGET(list, TYPEHEADER_LENGTH);
    const char* token = c->parser->next(0);
    if (!token) return c->expected("term", nullptr);
    int slot;
    if (!strcmp(token, "_")) {
      if (istoken(c->parser->next(0), ")")) {
        c->bc->addchar(static_cast<char>(OPdrop));
        return 0;
      }
      c->parser->giveback();
    } else if (islabel(token)) {
      std::string name(token);
      bool rest = istoken(c->parser->next(0), ")");
      if (!rest) {
        c->parser->giveback();
        c->bc->addchar(static_cast<char>(OPfirst));
      }
      NYD_TRY(c->addlocal(name.c_str(), rest ? PNTTOVAL(list) : element, &slot));
      c->bc_byte_or_int(slot, OPslocb, OPsloc);
      if (rest) return 0;
    } else {
      c->parser->giveback();
      c->bc->addchar(static_cast<char>(OPfirst));
      NYD_TRY(c->parselocals());
      NYD_TRY(c->unif(c->typeat(0), VALTOPNT(element)));
      m->drop(1);
    }
    token = c->parser->next(0);
    if (!token) return c->expected("'::'", nullptr);
    if (strcmp(token, "::")) return c->expected("'::'", token);
    c->bc->addchar(static_cast<char>(OPfetchb));
    c->bc->addchar(1);
  }
}

// One local pattern: the value to take apart is on the run-time stack and
// the pattern's code consumes it. Pushes the pattern's type.
int Compiler::parselocals() {
  NestGuard guard(this);
  if (guard.over()) return toodeep();
  const char* token = parser->next(0);
  if (!token) return expected("term", nullptr);
  if (!strcmp(token, "_")) {
    bc->addchar(static_cast<char>(OPdrop));
    return createnodetype(TYPENAME_UNDEF);
  }
  if (!strcmp(token, "[")) return tuplepattern(this);
  if (!strcmp(token, "(")) return listpattern(this);
  if (islabel(token)) {
    std::string name(token);
    NYD_TRY(createnodetype(TYPENAME_UNDEF));
    int slot;
    NYD_TRY(addlocal(name.c_str(), m->get(0), &slot));
    bc_byte_or_int(slot, OPslocb, OPsloc);
    return 0;
  }
  return syntaxerror("Compiler : unexpected term '%s'\n", token);
}

// match e with (C p -> program) | (D -> program) | (_ -> program)
int Compiler::parsematch() {
  NYD_TRY(parseexpression());
  NYD_TRY(createnodetype(TYPENAME_UNDEF));
  NYD_TRY(parser->parsekeyword("with"));
  int end;
  NYD_TRY(parsematchcons(&end));
  // The match's type R takes the place of e's type.
  m->stackset(m->getslot(1), m->get(0));
  m->drop(1);
  return 0;
}

// The cases, from the first "(" on: a chain of tests on the constructor
// index, each case ending with a goto to the end.
int Compiler::parsematchcons(int* end) {
  const int sumtype = stackindex() - 1, result = stackindex();
  std::vector<int> toend;
  for (;;) {
    NYD_TRY(parser->parsekeyword("("));
    const char* token = parser->next(0);
    if (!token) return expected("constructor", nullptr);
    if (!strcmp(token, "_")) {
      bc->addchar(static_cast<char>(OPdrop));
      NYD_TRY(parser->parsekeyword("->"));
      NYD_TRY(parseprogram());
      NYD_TRY(unif(typeat(0), VALTOPNT(*stackslot(result))));
      m->drop(1);
      NYD_TRY(parser->parsekeyword(")"));
      break;
    }
    uint32_t cons = islabel(token) ? searchref(newpackage, token) : 0;
    int code = cons ? VALTOINT(TABGET(cons, REF_CODE)) : 0;
    if (!cons || (code != CODE_CONS && code != CODE_CONS0)) return expected("constructor", token);
    bc->addchar(static_cast<char>(OPfirst));
    bcint_byte_or_int(VALTOINT(TABGET(cons, REF_VAL)));
    bc->addchar(static_cast<char>(OPeq));
    int tonext = bcjump(OPelse);
    int before = nblocalnames;
    if (code == CODE_CONS) {
      bc->addchar(static_cast<char>(OPfetchb));
      bc->addchar(1);
      NYD_TRY(parselocals());
      NYD_TRY(createnodetuple(1));
    } else {
      bc->addchar(static_cast<char>(OPdrop));
      NYD_TRY(createnodetuple(0));
    }
    NYD_TRY(copytype(VALTOPNT(TABGET(cons, REF_TYPE))));
    NYD_TRY(unif_argfun());
    NYD_TRY(unif(typeat(0), VALTOPNT(*stackslot(sumtype))));
    m->drop(1);
    NYD_TRY(parser->parsekeyword("->"));
    NYD_TRY(parseprogram());
    NYD_TRY(unif(typeat(0), VALTOPNT(*stackslot(result))));
    m->drop(1);
    removelocals(before);
    NYD_TRY(parser->parsekeyword(")"));
    toend.push_back(bcjump(OPgoto));
    bcpatch(tonext);
    if (!istoken(parser->next(0), "|")) {
      parser->giveback();
      // No case matched: the value is nil.
      bc->addchar(static_cast<char>(OPdrop));
      bc->addchar(static_cast<char>(OPnil));
      break;
    }
  }
  for (int at : toend) bcpatch(at);
  *end = bc->getsize();
  return 0;
}
