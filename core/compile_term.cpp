// Terms: literals, tuples, structures, arrays, names (locals, globals,
// functions, natives, constructors) with their access chains, set, update,
// call and function references.
#include <cstring>

#include "compile_internal.h"
#include "prodbuffer.h"
#include "terminal.h"

static int refcode(uint32_t ref) { return VALTOINT(TABGET(ref, REF_CODE)); }

// The field behind a name, 0 when the name is not a field.
static uint32_t searchfield(Compiler* c, const char* token) {
  if (!token || !islabel(token)) return 0;
  uint32_t ref = c->searchref(c->newpackage, token);
  return ref && refcode(ref) == CODE_FIELD && ISVALPNT(TABGET(ref, REF_VAL)) ? ref : 0;
}

static int fieldindex(uint32_t field) { return VALTOINT(TABGET(VALTOPNT(TABGET(field, REF_VAL)), 0)); }

int Compiler::parseterm() {
  NestGuard guard(this);
  if (guard.over()) return toodeep();
  const char* token = parser->next(0);
  if (!token) return expected("term", nullptr);
  if (!strcmp(token, "(")) {
    NYD_TRY(parseprogram());
    return parser->parsekeyword(")");
  }
  if (!strcmp(token, "[")) return parsetupleliteral();
  if (!strcmp(token, "{")) return parsearrayliteral();
  if (!strcmp(token, "if")) return parseif();
  if (!strcmp(token, "let")) return parselet();
  if (!strcmp(token, "while")) return parsewhile();
  if (!strcmp(token, "for")) return parsefor();
  if (!strcmp(token, "match")) return parsematch();
  if (!strcmp(token, "set")) return parseset();
  if (!strcmp(token, "call")) return parsecall();
  if (!strcmp(token, "update")) return parseupdate();
  if (!strcmp(token, "nil")) {
    bc->addchar(static_cast<char>(OPnil));
    return createnodetype(TYPENAME_UNDEF);
  }
  if (!strcmp(token, "'")) {
    token = parser->next(0);
    if (!token) return expected("'char", nullptr);
    bcint_byte_or_int(static_cast<unsigned char>(token[0]));
    NYD_TRY(parser->parsekeyword("'"));
    return pushstdtype(STDTYPE_I);
  }
  if (islabel(token)) return parseref(token);
  if (isdecimal(token)) {
    int n;
    NYD_TRY(decimalliteral(token, false, &n));
    bcint_byte_or_int(n);
    return pushstdtype(STDTYPE_I);
  }
  if (ishexliteral(token)) {
    bcint_byte_or_int(nyd_htoi(token + 2));
    return pushstdtype(STDTYPE_I);
  }
  if (token[0] == '"') {
    NYD_TRY(parser->getstring(m, '"'));
    NYD_TRY(parseliteral());
    return pushstdtype(STDTYPE_S);
  }
  if (!strcmp(token, "<")) {
    parser->giveback();
    NYD_TRY(parser->getxml(m, 1));
    NYD_TRY(parseliteral());
    return pushstdtype(STDTYPE_XML);
  }
  if (!strcmp(token, "#")) return parsepntfun();
  return syntaxerror("Compiler : unexpected term '%s'\n", token);
}

// A new globals entry for the value on the stack top (a literal: every
// occurrence gets its own slot), pushed at run time by rglobv.
int Compiler::parseliteral() {
  int index = nbglobalnames;
  NYD_TRY(addlabel(globals, "", INTTOVAL(index), m->get(0)));
  nbglobalnames++;
  m->drop(1);
  bc_byte_or_int(index, OPrglobvb, OPrglobv);
  return 0;
}

// The index of a global name in the function's globals tuple; a name met for
// the first time takes the next index. -1 when out of memory.
int Compiler::globalindex(const char* name, uint32_t ref) {
  uint32_t index;
  if (!searchlabel_byname(globals, name, &index, nullptr)) return VALTOINT(index);
  int n = nbglobalnames;
  if (addlabel(globals, name, INTTOVAL(n), PNTTOVAL(ref))) return -1;
  nbglobalnames++;
  return n;
}

// The reference that a global name stands for in this function: the one
// already in its globals labels, else the package's. 0 when none.
static uint32_t globalref(Compiler* c, const char* name) {
  uint32_t ref;
  if (!c->searchlabel_byname(c->globals, name, nullptr, &ref)) return VALTOPNT(ref);
  return c->searchref(c->newpackage, name);
}

int Compiler::parseref(const char* name) {
  uint32_t slot, type;
  if (!searchlabel_byname(locals, name, &slot, &type)) {
    bc_byte_or_int(VALTOINT(slot), OPrlocb, OPrloc);
    NYD_TRY(m->push(type));
    return parsegetpoint();
  }
  uint32_t ref = globalref(this, name);
  if (!ref) return syntaxerror("Compiler : unknown label '%s'\n", name);
  int code = refcode(ref);
  if (code == CODE_CONS0) {
    // [index]; the type is the result part of a copy of fun[]Sum.
    bc->addchar(static_cast<char>(OPint));
    bc->addint(VALTOINT(TABGET(ref, REF_VAL)));
    bc->addchar(static_cast<char>(OPdeftabb));
    bc->addchar(1);
    NYD_TRY(copytype(VALTOPNT(TABGET(ref, REF_TYPE))));
    uint32_t f = actualtype(typeat(0));
    if (VALTOINT(TABGET(f, TYPEHEADER_CODE)) != TYPENAME_FUN) return MTLERR_TYPE;
    m->stackset(m->getslot(0), TABGET(f, TYPEHEADER_LENGTH + 1));
    return 0;
  }
  if (code == CODE_CONS) {
    // [index, argument]
    bc->addchar(static_cast<char>(OPint));
    bc->addint(VALTOINT(TABGET(ref, REF_VAL)));
    NYD_TRY(parseexpression());
    bc->addchar(static_cast<char>(OPdeftabb));
    bc->addchar(2);
    NYD_TRY(createnodetuple(1));
    NYD_TRY(copytype(VALTOPNT(TABGET(ref, REF_TYPE))));
    return unif_argfun();
  }
  if (code >= 0 || code == CODE_VAR) {
    int index = globalindex(name, ref);
    if (index < 0) return MTLERR_OM;
    if (code >= 0) return parsecallfun(ref, index, code);
    bc_byte_or_int(index, OPrglobb, OPrglob);
    NYD_TRY(m->push(TABGET(ref, REF_TYPE)));  // a variable has one type everywhere
    return parsegetpoint();
  }
  return syntaxerror("Compiler : unknown label '%s'\n", name);
}

// A call of a global function by name: its arguments are the next `arity`
// expressions. Natives are called directly, compiled functions (and those
// not defined yet) through their reference's value at run time.
int Compiler::parsecallfun(uint32_t ref, int index, int arity) {
  for (int i = 0; i < arity; i++) {
    int k = parseexpression();
    if (k) {
      m->term->printf(8, "Compiler : function requires %d arguments\n", arity);
      return k;
    }
  }
  NYD_TRY(createnodetuple(arity));
  // A function is monomorphic inside its own body.
  if (ref == newref)
    NYD_TRY(m->push(TABGET(ref, REF_TYPE)));
  else
    NYD_TRY(copytype(VALTOPNT(TABGET(ref, REF_TYPE))));
  NYD_TRY(unif_argfun());
  uint32_t value = TABGET(ref, REF_VAL);
  if (value != NIL && TABGET(VALTOPNT(value), FUN_NBLOCALS) == NIL) {
    bc->addchar(static_cast<char>(OPexecn));
    bc->addint(static_cast<int>(VALTOPNT(value)));
  } else {
    bc_byte_or_int(index, OPrglobb, OPrglob);
    bc->addchar(static_cast<char>(OPexec));
  }
  return 0;
}

// Pushes the type of a field access on the type at the top (which it
// replaces): [current] through a copy of fun[Struct]Field.
static int fieldtype(Compiler* c, uint32_t field) {
  NYD_TRY(c->createnodetuple(1));
  NYD_TRY(c->copytype(VALTOPNT(TABGET(field, REF_TYPE))));
  return c->unif_argfun();
}

// The index term is on the top, the indexed type below: [tab u I] -> u.
static int indextype(Compiler* c) {
  NYD_TRY(c->createnodetuple(2));
  NYD_TRY(c->copytype(c->stdtype(STDTYPE_INDEX)));
  return c->unif_argfun();
}

int Compiler::parsegetpoint() {
  for (;;) {
    const char* token = parser->next(0);
    if (!istoken(token, ".")) {
      parser->giveback();
      return 0;
    }
    token = parser->next(0);
    if (!token) return expected("expression or field name", nullptr);
    if (uint32_t field = searchfield(this, token)) {
      bc_byte_or_int(fieldindex(field), OPfetchb, OPfetch);
      NYD_TRY(fieldtype(this, field));
    } else {
      parser->giveback();
      NYD_TRY(parseterm());
      bc->addchar(static_cast<char>(OPfetch));
      NYD_TRY(indextype(this));
    }
  }
}

// The target of a set: a slot or global index alone (sloc2, sglob2), or a
// chain whose last step leaves the table and the index for store.
int Compiler::parsesetpoint(int local, int index, int* opstore) {
  const char* token = parser->next(0);
  if (!istoken(token, ".")) {
    parser->giveback();
    bcint_byte_or_int(index);
    *opstore = local ? OPsloc2 : OPsglob2;
    return 0;
  }
  if (local)
    bc_byte_or_int(index, OPrlocb, OPrloc);
  else
    bc_byte_or_int(index, OPrglobb, OPrglob);
  for (;;) {
    token = parser->next(0);
    if (!token) return expected("expression or field name", nullptr);
    bool more;
    if (uint32_t field = searchfield(this, token)) {
      int i = fieldindex(field);
      NYD_TRY(fieldtype(this, field));
      more = istoken(parser->next(0), ".");
      if (more) {
        bc_byte_or_int(i, OPfetchb, OPfetch);
      } else {
        parser->giveback();
        bcint_byte_or_int(i);
      }
    } else {
      parser->giveback();
      NYD_TRY(parseterm());
      NYD_TRY(indextype(this));
      more = istoken(parser->next(0), ".");
      if (more)
        bc->addchar(static_cast<char>(OPfetch));
      else
        parser->giveback();
    }
    if (!more) break;
  }
  *opstore = OPstore;
  return 0;
}

int Compiler::parseset() {
  const char* token = parser->next(0);
  if (!token) return expected("reference", nullptr);
  if (!islabel(token)) return expected("reference", token);
  int local = 0, index;
  uint32_t slot, type;
  if (!searchlabel_byname(locals, token, &slot, &type)) {
    local = 1;
    index = VALTOINT(slot);
    NYD_TRY(m->push(type));
  } else {
    uint32_t ref = globalref(this, token);
    if (!ref || refcode(ref) != CODE_VAR) return expected("reference", token);
    index = globalindex(token, ref);
    if (index < 0) return MTLERR_OM;
    NYD_TRY(m->push(TABGET(ref, REF_TYPE)));
  }
  int opstore;
  NYD_TRY(parsesetpoint(local, index, &opstore));
  NYD_TRY(parser->parsekeyword("="));
  NYD_TRY(parseexpression());
  bc->addchar(static_cast<char>(opstore));
  NYD_TRY(unif(typeat(0), typeat(1)));
  m->drop(1);
  return 0;
}

// update e with [items]: the tuple e is changed in place and is the result.
int Compiler::parseupdate() {
  NYD_TRY(parseexpression());
  NYD_TRY(parser->parsekeyword("with"));
  NYD_TRY(parser->parsekeyword("["));
  NYD_TRY(parseupdatevals());
  NYD_TRY(unif(typeat(0), typeat(1)));
  m->drop(1);
  return 0;
}

// One bracketed list of update items; pushes the tuple type of the items.
int Compiler::parseupdatevals() {
  NestGuard guard(this);
  if (guard.over()) return toodeep();
  int i = 0;
  for (;; i++) {
    const char* token = parser->next(0);
    if (!token) return expected("']'", nullptr);
    if (!strcmp(token, "]")) break;
    if (!strcmp(token, "_")) {
      NYD_TRY(createnodetype(TYPENAME_UNDEF));
    } else if (!strcmp(token, "[")) {
      bc->addchar(static_cast<char>(OPdup));
      bc_byte_or_int(i, OPfetchb, OPfetch);
      NYD_TRY(parseupdatevals());
      bc->addchar(static_cast<char>(OPdrop));
    } else {
      parser->giveback();
      NYD_TRY(parseexpression());
      bc_byte_or_int(i, OPupdateb, OPupdate);
    }
  }
  return createnodetuple(i);
}

// call f [a1 .. an] or call f t (t: the tuple of the arguments).
int Compiler::parsecall() {
  NYD_TRY(parseexpression());
  const char* token = parser->next(0);
  if (istoken(token, "[")) {
    int n = 0;
    NYD_TRY(parseelements(&n));
    bc_byte_or_int(n, OPcallrb, OPcallr);
    NYD_TRY(createnodetuple(n));
  } else {
    parser->giveback();
    NYD_TRY(parseexpression());
    bc->addchar(static_cast<char>(OPcall));
  }
  NYD_TRY(createnodetuple(2));
  NYD_TRY(copytype(stdtype(STDTYPE_CALL)));
  return unif_argfun();
}

int Compiler::parsepntfun() {
  const char* token = parser->next(0);
  if (!token) return expected("function name", nullptr);
  if (!strcmp(token, "{")) return parselink();
  uint32_t ref = islabel(token) ? globalref(this, token) : 0;
  if (!ref || refcode(ref) < 0) return expected("function name", token);
  int index = globalindex(token, ref);
  if (index < 0) return MTLERR_OM;
  bc_byte_or_int(index, OPrglobb, OPrglob);
  if (ref == newref) return m->push(TABGET(ref, REF_TYPE));
  return copytype(VALTOPNT(TABGET(ref, REF_TYPE)));
}

// #{name env type}: the function found at run time by `search`.
int Compiler::parselink() {
  NYD_TRY(parseexpression());
  NYD_TRY(unif(typeat(0), stdtype(STDTYPE_S)));
  NYD_TRY(parseexpression());
  NYD_TRY(unif(typeat(0), stdtype(STDTYPE_ENV)));
  m->drop(2);
  NYD_TRY(creategraph(parser, newpackage, 0));
  NYD_TRY(m->push(m->get(0)));  // the literal entry takes one copy of the word
  NYD_TRY(parseliteral());
  bc->addchar(static_cast<char>(OPsearch));
  return parser->parsekeyword("}");
}

// [e1 .. en], or a structure literal when the first token names a field.
int Compiler::parsetupleliteral() {
  const char* token = parser->next(0);
  parser->giveback();
  if (searchfield(this, token)) return parsefields();
  int n = 0;
  NYD_TRY(parseelements(&n));
  bc_byte_or_int(n, OPdeftabb, OPdeftab);
  return createnodetuple(n);
}

// e1 .. en ]: the expressions up to the closing bracket, counted in n.
int Compiler::parseelements(int* n) {
  for (*n = 0;; (*n)++) {
    const char* token = parser->next(0);
    if (!token) return expected("']'", nullptr);
    if (!strcmp(token, "]")) return 0;
    parser->giveback();
    NYD_TRY(parseexpression());
  }
}

// Pushes a new type node tab u, u a new variable.
int Compiler::createnodetabvar() {
  NYD_TRY(createnodetype(TYPENAME_UNDEF));
  NYD_TRY(createnodetype(TYPENAME_TAB));
  m->tabset(typeat(0), TYPEHEADER_LENGTH, m->get(1));
  m->stackset(m->getslot(1), m->get(0));
  m->drop(1);
  return 0;
}

// [f1: e1 f2: e2 ...]: a table of the structure's size, filled field by field.
int Compiler::parsefields() {
  uint32_t field = searchfield(this, parser->next(0));
  uint32_t structure = TABGET(VALTOPNT(TABGET(field, REF_VAL)), 1);
  if (!ISVALPNT(structure) || refcode(VALTOPNT(structure)) != CODE_STRUCT)
    return syntaxerror("Compiler : unexpected term '%s'\n", parser->token);
  structure = VALTOPNT(structure);
  bc_byte_or_int(VALTOINT(TABGET(structure, REF_VAL)), OPmktabb, OPmktab);
  NYD_TRY(copytype(VALTOPNT(TABGET(structure, REF_TYPE))));
  for (;;) {
    NYD_TRY(m->push(m->get(0)));
    NYD_TRY(fieldtype(this, field));
    NYD_TRY(parser->parsekeyword(":"));
    int i = fieldindex(field);
    NYD_TRY(parseexpression());
    NYD_TRY(unif(typeat(0), typeat(1)));
    m->drop(2);
    bc_byte_or_int(i, OPsetstrb, OPsetstr);
    const char* token = parser->next(0);
    if (!token) return expected("']'", nullptr);
    if (!strcmp(token, "]")) return 0;
    field = searchfield(this, token);
    if (!field) return expected("']'", token);
  }
}

// {e1 .. en}: every element has the type u of `tab u`.
int Compiler::parsearrayliteral() {
  NYD_TRY(createnodetabvar());
  int n = 0;
  for (;; n++) {
    const char* token = parser->next(0);
    if (!token) return expected("'}'", nullptr);
    if (!strcmp(token, "}")) break;
    parser->giveback();
    NYD_TRY(parseexpression());
    NYD_TRY(unif(typeat(0), VALTOPNT(TABGET(typeat(1), TYPEHEADER_LENGTH))));
    m->drop(1);
  }
  bc_byte_or_int(n, OPdeftabb, OPdeftab);
  return 0;
}
