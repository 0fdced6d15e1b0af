// Natives registration and the start of the compiler: the system package,
// the standard natives tables and the standard types tuple.
#include "compiler.h"
#include "prodbuffer.h"

Compiler::Compiler(Memory* mem) : m(mem), bc(new Prodbuffer()), brk(new Prodbuffer()) {}

Compiler::~Compiler() {
  delete bc;
  delete brk;
}

uint32_t Compiler::stdtype(int i) const { return VALTOPNT(TABGET(stdtypes, i)); }

static const char* const stdtypetexts[STDTYPE_LENGTH] = {
    "I", "F", "S", "Env", "Xml", "fun[u0 list u0]list u0", "fun[tab u0 I]u0", "fun[fun u0 u1 u0]u1",
};

int Compiler::start() {
  int k = createpackage("system", PACK_SYSTEMBITS);
  if (k) return k;
  systempackage = m->get(0);  // stays on the stack: the boot file's parent slot
  if ((k = m->addroot(VALTOPNT(systempackage)))) return k;

  // The core tables declare the basic types that every later signature and
  // the standard types name, so they come first.
  if ((k = addstdlibcore())) return k;
  if ((k = addstdlibfloat())) return k;
  if ((k = addstdlibstr())) return k;
  if ((k = addstdlibbuf())) return k;
  if ((k = addstdlibfiles())) return k;
  if ((k = addstdlibbignums())) return k;

  uint32_t system = VALTOPNT(systempackage);
  for (int i = 0; i < STDTYPE_LENGTH; i++)
    if ((k = creategraph(stdtypetexts[i], system, 0))) return k;
  if ((k = m->deftab(STDTYPE_LENGTH))) return k;
  stdtypes = VALTOPNT(m->pull());
  return m->addroot(stdtypes);
}

// Slot 1 and slot 3 of a native's reference, by registration code. The
// reference is on the stack top.
static int fillnative(Compiler* c, Memory* m, const char* type, NATIVEVAL value, int code, int context) {
  uint32_t system = VALTOPNT(c->systempackage);
  int k;
  if (code >= 0) {
    if ((k = c->creategraph(type, system, 0))) return k;
    m->tabset(VALTOPNT(m->get(1)), REF_TYPE, m->get(0));
    m->drop(1);
    // Function record [arity, nil, native entry, context, nil, reference].
    uint32_t ref = m->get(0);
    if ((k = m->push(INTTOVAL(code))) || (k = m->push(NIL)) || (k = m->pushpnt(reinterpret_cast<void*>(value))) ||
        (k = m->push(INTTOVAL(context))) || (k = m->push(NIL)) || (k = m->push(ref)) || (k = m->deftab(FUN_LENGTH)))
      return k;
  } else if (code == CODE_VAR || code == CODE_CONS || code == CODE_CONS0) {
    if ((k = c->creategraph(type, system, 0))) return k;
    m->tabset(VALTOPNT(m->get(1)), REF_TYPE, m->get(0));
    m->drop(1);
    if ((k = m->push(static_cast<uint32_t>(value)))) return k;
  } else if (code == CODE_TYPE || code == CODE_SUM || code == CODE_STRUCT) {
    if ((k = c->createnodetypecore(type))) return k;
    m->tabset(VALTOPNT(m->get(1)), REF_TYPE, m->get(0));
    m->drop(1);
    if ((k = m->push(static_cast<uint32_t>(value)))) return k;
  } else if (code == CODE_FIELD) {
    // The field's type is fun[structure]field; its structure is found by the
    // very node that the signature's argument names.
    if ((k = c->creategraph(type, system, 0))) return k;
    uint32_t fun = c->actualtype(VALTOPNT(m->get(0)));
    m->tabset(VALTOPNT(m->get(1)), REF_TYPE, m->get(0));
    m->drop(1);
    uint32_t structref = NIL;
    if (VALTOINT(TABGET(fun, TYPEHEADER_CODE)) == TYPENAME_FUN) {
      uint32_t args = c->actualtype(c->argsfromfun(fun));
      if (VALTOINT(TABGET(args, TYPEHEADER_CODE)) == TYPENAME_TUPLE && TABLEN(args) > TYPEHEADER_LENGTH)
        structref = c->searchbytype(system, c->actualtype(VALTOPNT(TABGET(args, TYPEHEADER_LENGTH))));
    }
    if ((k = m->push(static_cast<uint32_t>(value))) || (k = m->push(structref)) || (k = m->deftab(2))) return k;
  } else {
    return 0;  // only its name and code
  }
  m->tabset(VALTOPNT(m->get(1)), REF_VAL, m->get(0));
  m->drop(1);
  return 0;
}

int Compiler::addnative(int nb, const char* const* names, const NATIVEVAL* values, const int* codes,
                        const char* const* types, void* context) {
  int ctx = m->addcontext(context);
  int base = stackindex();
  for (int i = 0; i < nb; i++) {
    int k = m->pushmallocClear(REF_LENGTH);
    if (!k) {
      uint32_t ref = VALTOPNT(m->get(0));
      TABSETRAW(ref, REF_CODE, INTTOVAL(codes[i]));
      if (names[i] && !(k = m->pushstring(names[i]))) m->tabset(ref, REF_NAME, m->pull());
      if (!k) k = fillnative(this, m, types[i], values[i], codes[i], ctx);
      if (!k) addreftopackage(ref, VALTOPNT(systempackage));
    }
    // A failed entry may leave partial values behind: cut back to the base.
    m->drop(stackindex() - base);
    if (k) return k;
  }
  return 0;
}
