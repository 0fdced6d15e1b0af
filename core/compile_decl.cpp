// Top-level declarations and the compile entry.
//
// A source is read once, declaration after declaration; each declaration is
// entered into the new package as soon as it is read, so later ones see it.
// During a declaration the value stack holds, from its name upwards, what the
// declaration is making (label lists, types); parsefile cuts it back after
// each one.
#include <cstdio>
#include <cstring>

#include "compile_internal.h"
#include "interpreter.h"
#include "prodbuffer.h"
#include "terminal.h"
#include "util.h"

// Prints "<prefix><name> : <the type's text><suffix>" at mask 8 as one
// message; without a name, "<prefix><the type's text><suffix>". The text is
// only made when the terminal shows compiler messages.
int Compiler::echotypeline(const char* prefix, const char* name, uint32_t type, const char* suffix) {
  if (!m->term->echoon || !(m->term->getmask() & 8)) return 0;
  brk->reinit();
  brk->printf("%s%s%s", prefix, name, *name ? " : " : "");
  NYD_TRY(echograph(brk, type));
  brk->printf("%s", suffix);
  brk->addchar(0);
  m->term->printf(8, "%s", brk->getstart());
  return 0;
}

static const char* stackstring(Compiler* c, int index) { return STRSTART(VALTOPNT(c->m->stack.base[index])); }

// ---- compile entry ----

int Compiler::gocompile(int flag) {
  if (m->get(0) == NIL) {
    m->drop(1);
    return 0;
  }
  Terminal* term = m->term;
  int savedmask = term->getmask();
  term->suspendpaint(1);
  Prodbuffer* scratch = m->util && m->util->interpreter ? m->util->interpreter->output : nullptr;
  uint32_t source = VALTOPNT(m->get(0));
  const char* name;
  if (flag) {
    // An enciphered text is deciphered in place and compiles silently.
    if (uncipher(STRSTART(source), static_cast<int>(STRLEN(source))) == 0) term->setmask(0);
    parser = new Parser(term, STRSTART(source), scratch);
    term->printf(8, "Compiler : compiling string buffer\n");
    name = "...";
  } else {
    parser = new Parser(term, m->filesystem, STRSTART(source), scratch);
    term->printf(8, "Compiler : compiling file '%s'\n", STRSTART(source));
    name = STRSTART(source);
  }
  int k = createpackage(name, PACK_FILEBITS);
  if (!k) {
    // The package takes the parent's slot; the name or text goes.
    uint32_t package = VALTOPNT(m->get(0));
    m->tabset(package, PACK_PARENT, m->get(2));
    m->stackset(m->getslot(2), m->get(0));
    m->drop(2);
    newpackage = package;
    newrefs = 0;
    newref = 0;
    depth = 0;
    typenodes = 0;
    typenodelimit = typenodemax;
    int base = stackindex();
    k = parsefile(0);
    if (k) parser->echoposition();
    m->drop(stackindex() - base);
    typenodelimit = 0;
  }
  term->printf(8, "\n");
  term->suspendpaint(0);
  term->setmask(savedmask);
  delete parser;
  parser = nullptr;
  // A large source leaves these large: the memory goes back.
  bc->trim(PRODBUFFER_KEEP);
  brk->trim(PRODBUFFER_KEEP);
  if (scratch) scratch->trim(PRODBUFFER_KEEP);
  return k;
}

// ---- declarations ----

namespace {

struct Declaration {
  const char* keyword;
  const char* namekind;  // "name of ... expected"
  const char* what;      // "error compiling ..."
  int (Compiler::*parse)();
};

const Declaration declarations[] = {
    {"fun", "name of function", "function", &Compiler::parsefun},
    {"type", "name of type", "type", &Compiler::parsetype},
    {"var", "name of reference", "var", &Compiler::parsevar},
    {"proto", "name of function", "proto", &Compiler::parseproto},
};

}  // namespace

int Compiler::parsefile(int flag) {
  for (;;) {
    const char* token = parser->next(0);
    if (!token) return 0;
    const Declaration* decl = nullptr;
    for (const Declaration& d : declarations)
      if (!strcmp(token, d.keyword)) decl = &d;
    if (decl) {
      token = parser->next(0);
      if (!token || !islabel(token)) return expected(decl->namekind, token);
      NYD_TRY(m->pushstring(token));
      int nameindex = stackindex();
      typenodes = 0;  // the type-size bound holds for each declaration
      int k = (this->*decl->parse)();
      if (k) {
        m->term->printf(8, "Compiler : error compiling %s '%s'\n", decl->what, stackstring(this, nameindex));
        return k;
      }
      m->drop(stackindex() - nameindex + 1);
      continue;
    }
    if (!strcmp(token, "ifdef") || !strcmp(token, "ifndef")) {
      NYD_TRY(parseifdef(token[2] == 'n' ? 1 : 0));
      continue;
    }
    if (flag && !strcmp(token, "}")) {
      parser->giveback();
      return 0;
    }
    return syntaxerror("Compiler : unknown token %s\n", token);
  }
}

// Pushes a new reference of the current package with the name at stack index
// nameindex (none when -1), the code, and the type found on the stack top.
int Compiler::pushdeclref(int nameindex, int code) {
  NYD_TRY(m->pushmallocClear(REF_LENGTH));
  uint32_t ref = typeat(0);
  if (nameindex >= 0) m->tabset(ref, REF_NAME, *stackslot(nameindex));
  TABSETRAW(ref, REF_CODE, INTTOVAL(code));
  m->tabset(ref, REF_TYPE, m->get(1));
  enterref(ref);
  return 0;
}

// fun name args = body ;;
int Compiler::parsefun() {
  const int nameindex = stackindex();
  NYD_TRY(m->push(NIL));
  globals = stackindex();
  NYD_TRY(m->push(NIL));
  locals = stackindex();
  int arity = 0;
  for (;;) {
    const char* token = parser->next(0);
    if (!token || (strcmp(token, "=") && !islabel(token))) return expected("argument or '='", token);
    if (!strcmp(token, "=")) break;
    NYD_TRY(createnodetype(TYPENAME_UNDEF));
    NYD_TRY(addlabel(locals, token, INTTOVAL(arity), m->get(0)));
    arity++;
  }
  // fun [argument types] result
  NYD_TRY(createnodetuple(arity));
  NYD_TRY(createnodetype(TYPENAME_UNDEF));
  NYD_TRY(createnodetype(TYPENAME_FUN));
  uint32_t fun = typeat(0);
  m->tabset(fun, TYPEHEADER_LENGTH, m->get(2));
  m->tabset(fun, TYPEHEADER_LENGTH + 1, m->get(1));
  m->stackset(m->getslot(2), m->get(0));
  m->drop(2);
  // The reference goes into the package before the body, which may call it.
  NYD_TRY(pushdeclref(nameindex, arity));
  uint32_t ref = typeat(0);
  newref = ref;
  nblocals = nblocalnames = arity;
  nbglobalnames = 0;
  bc->reinit();
  NYD_TRY(parseprogram());
  NYD_TRY(parser->parsekeyword(";;"));
  NYD_TRY(unif(VALTOPNT(TABGET(fun, TYPEHEADER_LENGTH + 1)), typeat(0)));
  m->drop(1);
  // [arity, frame variables, bytecode, globals tuple, nil, reference]
  bc->addchar(static_cast<char>(OPret));
  if (bc->failed()) return MTLERR_OM;  // bytecode cut short must never run
  NYD_TRY(m->push(INTTOVAL(arity)));
  NYD_TRY(m->push(INTTOVAL(nblocals)));
  NYD_TRY(m->pushbinary(bc->getstart(), bc->getsize()));
  uint32_t tuple = tuplefromlabels(globals);
  if (!tuple) return MTLERR_OM;
  NYD_TRY(m->push(PNTTOVAL(tuple)));
  NYD_TRY(m->push(NIL));
  NYD_TRY(m->push(PNTTOVAL(ref)));
  NYD_TRY(m->deftab(FUN_LENGTH));
  m->tabset(ref, REF_VAL, m->get(0));
  newref = 0;
  NYD_TRY(fillproto(newpackage, ref));
  return echotypeline("Compiler : ", stackstring(this, nameindex), VALTOPNT(TABGET(ref, REF_TYPE)), "\n");
}

// Every prototype of the function's name (a function reference still
// without value) in the package chain gets the function's value, once the
// function's type is found at least as general as the prototype's.
int Compiler::fillproto(uint32_t package, uint32_t ref) {
  const char* name = STRSTART(VALTOPNT(TABGET(ref, REF_NAME)));
  uint32_t key = namekey(name);
  for (;;) {
    uint32_t table = VALTOPNT(TABGET(package, PACK_HASH));
    for (uint32_t w = TABGET(table, bucketof(table, key)); w != NIL; w = TABGET(VALTOPNT(w), REF_NEXT)) {
      uint32_t proto = VALTOPNT(w);
      uint32_t protoname = TABGET(proto, REF_NAME);
      if (proto == ref || protoname == NIL || strcmp(STRSTART(VALTOPNT(protoname)), name)) continue;
      if (VALTOINT(TABGET(proto, REF_CODE)) < 0 || TABGET(proto, REF_VAL) != NIL) continue;
      int k = unifbigger(VALTOPNT(TABGET(ref, REF_TYPE)), VALTOPNT(TABGET(proto, REF_TYPE)));
      if (k) {
        m->term->printf(8, "Compiler : prototype does not match\n");
        return k;
      }
      m->tabset(proto, REF_VAL, TABGET(ref, REF_VAL));
      m->tabset(proto, REF_PACKAGE, TABGET(ref, REF_PACKAGE));
    }
    uint32_t parent = TABGET(package, PACK_PARENT);
    if (parent == NIL) return 0;
    package = VALTOPNT(parent);
  }
}

// type name [(params)] ;;  |  = [fields] ;;  |  = constructors ;;
int Compiler::parsetype() {
  const int nameindex = stackindex();
  NYD_TRY(m->push(NIL));
  const int params = stackindex();
  // A type declared earlier without definition is completed now.
  uint32_t ref = searchemptytype(newpackage, stackstring(this, nameindex));
  uint32_t old = 0;
  if (ref) {
    old = VALTOPNT(TABGET(ref, REF_TYPE));
    NYD_TRY(createnodetypecore(TABGET(old, TYPECORE_NAME)));
  } else {
    NYD_TRY(createnodetypecore(*stackslot(nameindex)));
    NYD_TRY(pushdeclref(-1, CODE_EMPTYTYPE));
    ref = typeat(0);
    m->drop(1);
  }
  const int node = stackindex();

  const char* token = parser->next(0);
  if (istoken(token, "(")) {
    int n = 0;
    for (;; n++) {
      token = parser->next(0);
      if (!token || (strcmp(token, ")") && !islabel(token))) return expected("parameter or ')'", token);
      if (!strcmp(token, ")")) break;
      NYD_TRY(createnodetype(TYPENAME_UNDEF));
      NYD_TRY(addlabel(params, token, m->get(0), INTTOVAL(n)));
    }
    if (n) {
      NYD_TRY(m->deftab(n));
      m->tabset(VALTOPNT(*stackslot(node)), TYPECORE_PARAMS, m->pull());
    }
  } else {
    parser->giveback();
  }
  if (old) NYD_TRY(unif(VALTOPNT(*stackslot(node)), old));

  token = parser->next(0);
  if (istoken(token, ";;"))
    return echotypeline("Compiler : uncompleted type : ", "", VALTOPNT(*stackslot(node)), "\n");
  if (!istoken(token, "=")) return expected("'=' or ';;'", token);
  token = parser->next(0);
  if (!token) return syntaxerror("Compiler : uncomplete type definition (found EOF)\n", "");
  if (!strcmp(token, "[")) return parsestruct(ref, node, params);
  parser->giveback();
  return parsesum(ref, node, params);
}

// Name a new reference in the current package, [name, value, code]; pushed.
static int newnamedref(Compiler* c, const char* name, uint32_t value, int code) {
  Memory* m = c->m;
  NYD_TRY(m->pushstring(name));
  NYD_TRY(m->pushmallocClear(REF_LENGTH));
  uint32_t ref = c->typeat(0);
  m->tabset(ref, REF_NAME, m->get(1));
  m->tabset(ref, REF_VAL, value);
  TABSETRAW(ref, REF_CODE, INTTOVAL(code));
  m->stackset(m->getslot(1), m->get(0));
  m->drop(1);
  return 0;
}

// fun[argument part]result, from the two types on the stack top (result on top).
static int makefuntype(Compiler* c) {
  Memory* m = c->m;
  NYD_TRY(c->createnodetype(TYPENAME_FUN));
  uint32_t fun = c->typeat(0);
  m->tabset(fun, TYPEHEADER_LENGTH, m->get(2));
  m->tabset(fun, TYPEHEADER_LENGTH + 1, m->get(1));
  m->stackset(m->getslot(2), m->get(0));
  m->drop(2);
  return 0;
}

// Sum type: constructors separated by "|", each with or without argument.
int Compiler::parsesum(uint32_t typeref, int node, int params) {
  TABSETRAW(typeref, REF_CODE, INTTOVAL(CODE_SUM));
  TABSETRAW(typeref, REF_VAL, INTTOVAL(0));
  for (int count = 0;; count++) {
    const int base = stackindex();
    const char* token = parser->next(0);
    if (!token || !islabel(token)) return expected("constructor", token);
    NYD_TRY(newnamedref(this, token, INTTOVAL(count), CODE_CONS0));
    uint32_t cons = typeat(0);
    token = parser->next(0);
    bool noarg = istoken(token, "|") || istoken(token, ";;");
    if (noarg) {
      NYD_TRY(createnodetuple(0));
    } else {
      TABSETRAW(cons, REF_CODE, INTTOVAL(CODE_CONS));
      parser->giveback();
      NYD_TRY(creategraph(parser, newpackage, 1, params));
      NYD_TRY(createnodetuple(1));
    }
    NYD_TRY(m->push(*stackslot(node)));
    NYD_TRY(makefuntype(this));
    m->tabset(cons, REF_TYPE, m->get(0));
    enterref(cons);
    TABSETRAW(typeref, REF_VAL, INTTOVAL(count + 1));
    NYD_TRY(echotypeline("Compiler : ", STRSTART(VALTOPNT(TABGET(cons, REF_NAME))), typeat(0), "\n"));
    m->drop(stackindex() - base);
    if (!noarg) token = parser->next(0);
    if (istoken(token, ";;")) break;
    if (!istoken(token, "|")) return expected("'|' or ';;'", token);
  }
  return echotypeline("Compiler : ", "", VALTOPNT(*stackslot(node)), " : constructor\n\n");
}

// Structure: [name[: type] ...]; a field without type is fixed by its first use.
int Compiler::parsestruct(uint32_t typeref, int node, int params) {
  TABSETRAW(typeref, REF_CODE, INTTOVAL(CODE_STRUCT));
  TABSETRAW(typeref, REF_VAL, INTTOVAL(0));
  int count = 0;
  for (;; count++) {
    const int base = stackindex();
    const char* token = parser->next(0);
    if (!token || (strcmp(token, "]") && !islabel(token))) return expected("field name or ']'", token);
    if (!strcmp(token, "]")) break;
    NYD_TRY(newnamedref(this, token, NIL, CODE_FIELD));
    uint32_t field = typeat(0);
    NYD_TRY(m->push(INTTOVAL(count)));
    NYD_TRY(m->push(PNTTOVAL(typeref)));
    NYD_TRY(m->deftab(2));
    m->tabset(field, REF_VAL, m->pull());
    // fun[Struct]Field
    NYD_TRY(m->push(*stackslot(node)));
    NYD_TRY(createnodetuple(1));
    token = parser->next(0);
    if (istoken(token, ":")) {
      NYD_TRY(creategraph(parser, newpackage, 1, params));
    } else {
      parser->giveback();
      NYD_TRY(createnodetype(TYPENAME_WEAK));
    }
    NYD_TRY(makefuntype(this));
    m->tabset(field, REF_TYPE, m->get(0));
    enterref(field);
    TABSETRAW(typeref, REF_VAL, INTTOVAL(count + 1));
    NYD_TRY(echotypeline("Compiler : ", STRSTART(VALTOPNT(TABGET(field, REF_NAME))), typeat(0), "\n"));
    m->drop(stackindex() - base);
  }
  NYD_TRY(parser->parsekeyword(";;"));
  if (!m->term->echoon || !(m->term->getmask() & 8)) return 0;
  char suffix[48];
  snprintf(suffix, sizeof suffix, " : struct (%d)\n\n", count);
  return echotypeline("Compiler : ", "", VALTOPNT(*stackslot(node)), suffix);
}

// var name ;;  |  var name = initialiser ;;
int Compiler::parsevar() {
  const int nameindex = stackindex();
  const char* token = parser->next(0);
  if (!token) return expected("';;'", nullptr);
  if (!strcmp(token, "=")) {
    NYD_TRY(parseval());
    NYD_TRY(parser->parsekeyword(";;"));
  } else if (!strcmp(token, ";;")) {
    NYD_TRY(m->push(NIL));
    NYD_TRY(createnodetype(TYPENAME_WEAK));
  } else {
    parser->giveback();
    return parser->parsekeyword(";;");
  }
  NYD_TRY(pushdeclref(nameindex, CODE_VAR));
  m->tabset(typeat(0), REF_VAL, m->get(2));
  return echotypeline("Compiler : var ", stackstring(this, nameindex), typeat(1), "\n");
}

// Prototype arities beyond this are refused: each costs a type node.
static constexpr int PROTO_MAXARGS = 65536;

// proto name n ;;  |  proto name = fun type ;;
int Compiler::parseproto() {
  const int nameindex = stackindex();
  const char* token = parser->next(0);
  if (!token) return expected("integer or '='", nullptr);
  int n;
  if (!strcmp(token, "=")) {
    NYD_TRY(creategraph(parser, newpackage, 0));
    uint32_t fun = actualtype(typeat(0));
    uint32_t args = VALTOINT(TABGET(fun, TYPEHEADER_CODE)) == TYPENAME_FUN ? actualtype(argsfromfun(fun)) : 0;
    if (!args || VALTOINT(TABGET(args, TYPEHEADER_CODE)) != TYPENAME_TUPLE)
      return syntaxerror("Compiler : function type expected\n", "");
    n = static_cast<int>(TABLEN(args)) - TYPEHEADER_LENGTH;
  } else {
    n = nyd_atoi(token);
    if (!isdecimal(token) || strlen(token) > 9 || n > PROTO_MAXARGS) return expected("integer or '='", token);
    for (int i = 0; i < n; i++) NYD_TRY(createnodetype(TYPENAME_WEAK));
    NYD_TRY(createnodetuple(n));
    NYD_TRY(createnodetype(TYPENAME_WEAK));
    NYD_TRY(makefuntype(this));
  }
  NYD_TRY(parser->parsekeyword(";;"));
  NYD_TRY(pushdeclref(nameindex, n));
  return echotypeline("Compiler : proto ", stackstring(this, nameindex), typeat(1), "\n");
}

// ---- conditional blocks ----

// ifdef name { ... } [else { ... }]; ifndef the same with the test reversed.
int Compiler::parseifdef(int flag) {
  NestGuard guard(this);
  if (guard.over()) return toodeep();
  const char* token = parser->next(0);
  if (!token || !islabel(token)) return expected("label", token);
  bool declared = searchref(newpackage, token) || searchtype(newpackage, token);
  NYD_TRY(parser->parsekeyword("{"));
  bool first = (flag == 0) == declared;
  auto block = [this](bool compile) -> int {
    if (!compile) return skipifdef();
    NYD_TRY(parsefile(1));
    return parser->parsekeyword("}");
  };
  NYD_TRY(block(first));
  if (!istoken(parser->next(0), "else")) {
    parser->giveback();
    return 0;
  }
  NYD_TRY(parser->parsekeyword("{"));
  return block(!first);
}

// Skips the tokens of a block whose "{" has been read, up to its "}".
int Compiler::skipifdef() {
  for (int open = 1; open > 0;) {
    const char* token = parser->next(0);
    if (!token) return expected("'}'", nullptr);
    if (!strcmp(token, "{")) open++;
    else if (!strcmp(token, "}")) open--;
  }
  return 0;
}
