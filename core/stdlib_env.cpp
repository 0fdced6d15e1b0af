// Environment natives: run-time compilation into a new package, and the
// inspection of packages (Env), references (Ref) and types. Every one but
// the compile natives answers nil for a nil argument.
#include "compiler.h"
#include "interpreter.h"
#include "prodbuffer.h"
#include "stdlib_core.h"
#include "stdlib_native.h"
#include "util.h"

// ---- run-time compilation ----

// With the source s (a path for flag 0, the text for flag 1) and the parent
// environment on the stack. A source that does not compile (syntax, types, a
// division by zero in an initialiser) answers nil after the compiler's
// messages: the text may come from outside, and the program goes on. Only a
// failed allocation ends the run.
static int compilesource(Memory* m, int flag) {
  if (m->get(1) == NIL) return natresult(m, 2, NIL);
  int base = m->getstackused() - 2;  // the slot below s
  if (m->get(0) == NIL) m->stackset(m->getslot(0), m->util->compiler->getsystempackage());
  int k = m->push(m->get(1));
  if (!k) k = m->util->compiler->gocompile(flag);
  if (k) {
    // Whatever the failed declaration left goes, and nil takes the place of
    // the two arguments.
    m->stack.pp = m->stack.base + base + 1;
    m->stackset(m->getslot(0), NIL);
    return k == MTLERR_OM || m->stopped ? k : 0;
  }
  return natresult(m, 2, m->get(0));
}

// A path cut at a zero byte would compile another file.
static int stdlib_compile(void* context) {
  Memory* m = NATMEM(context);
  if (natzerobyte(m, "compile", m->get(1))) return natresult(m, 2, NIL);
  return compilesource(m, 0);
}
static int stdlib_strcompile(void* context) { return compilesource(NATMEM(context), 1); }

// ---- packages and references ----

// Slot i of the block of the argument; nil for a nil argument.
static int slotof(void* context, int i) {
  Memory* m = NATMEM(context);
  uint32_t w = m->get(0);
  return natresult(m, 1, w == NIL ? NIL : TABGET(VALTOPNT(w), static_cast<uint32_t>(i)));
}

// The package of the reference of the function's record.
static int stdlib_envfromfun(void* context) {
  Memory* m = NATMEM(context);
  uint32_t f = m->get(0);
  uint32_t ref = f == NIL ? NIL : TABGET(VALTOPNT(f), FUN_REF);
  return natresult(m, 1, ISVALPNT(ref) ? TABGET(VALTOPNT(ref), REF_PACKAGE) : NIL);
}

static int stdlib_envnext(void* context) { return slotof(context, PACK_PARENT); }
static int stdlib_envname(void* context) { return slotof(context, PACK_NAME); }

// The hash table's last slot heads the package's list, newest first.
static int stdlib_envfirstref(void* context) {
  Memory* m = NATMEM(context);
  uint32_t p = m->get(0);
  if (p == NIL) return 0;
  uint32_t hash = VALTOPNT(TABGET(VALTOPNT(p), PACK_HASH));
  return natresult(m, 1, TABGET(hash, TABLEN(hash) - 1));
}

static int stdlib_refname(void* context) { return slotof(context, REF_NAME); }
static int stdlib_refcode(void* context) { return slotof(context, REF_CODE); }
static int stdlib_reftype(void* context) { return slotof(context, REF_TYPE); }
static int stdlib_refnext(void* context) { return slotof(context, REF_NEXTALL); }

// Only ints and floats (even words) can be shown as an I.
static int stdlib_refval(void* context) {
  Memory* m = NATMEM(context);
  uint32_t r = m->get(0);
  uint32_t v = r == NIL ? NIL : TABGET(VALTOPNT(r), REF_VAL);
  return natresult(m, 1, (v & 1) ? NIL : v);
}

// The text of a type; its variables are numbered from 0 within each call.
static int stdlib_typetostr(void* context) {
  Memory* m = NATMEM(context);
  uint32_t t = m->get(0);
  if (t == NIL) return 0;
  Prodbuffer* out = m->util->interpreter->output;
  out->reinit();
  int k = m->util->compiler->echograph(out, VALTOPNT(t));
  if (!k && out->failed()) k = MTLERR_OM;
  if (!k && out->getsize()) k = m->pushbinary(out->getstart(), out->getsize());
  bool empty = out->getsize() == 0;
  out->trim(PRODBUFFER_KEEP);  // what a huge type made it grow
  if (k) return k;
  return empty ? natresult(m, 1, NIL) : natresult(m, 2, m->get(0));
}

static const char* const stdlibenvname[] = {
    nullptr, "compile", "strcompile", "envfromfun", "envnext", "envfirstref", "envname",
    "refname", "refval", "refcode",   "reftype",    "refnext", "typetostr",
};
static const NATIVEVAL stdlibenvval[] = {
    0,
    NATIVEFUN(stdlib_compile),
    NATIVEFUN(stdlib_strcompile),
    NATIVEFUN(stdlib_envfromfun),
    NATIVEFUN(stdlib_envnext),
    NATIVEFUN(stdlib_envfirstref),
    NATIVEFUN(stdlib_envname),
    NATIVEFUN(stdlib_refname),
    NATIVEFUN(stdlib_refval),
    NATIVEFUN(stdlib_refcode),
    NATIVEFUN(stdlib_reftype),
    NATIVEFUN(stdlib_refnext),
    NATIVEFUN(stdlib_typetostr),
};
static const int stdlibenvcode[] = {CODE_TYPE, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
static const char* const stdlibenvtype[] = {
    "Ref",         "fun[S Env]Env", "fun[S Env]Env", "fun[fun u0 u1]Env", "fun[Env]Env",
    "fun[Env]Ref", "fun[Env]S",     "fun[Ref]S",     "fun[Ref]I",         "fun[Ref]I",
    "fun[Ref]Type", "fun[Ref]Ref",  "fun[Type]S",
};

static_assert(sizeof stdlibenvname / sizeof stdlibenvname[0] == 13, "13 environment natives");
static_assert(sizeof stdlibenvval / sizeof stdlibenvval[0] == 13, "one value per name");
static_assert(sizeof stdlibenvcode / sizeof stdlibenvcode[0] == 13, "one code per name");
static_assert(sizeof stdlibenvtype / sizeof stdlibenvtype[0] == 13, "one type per name");

int coreaddenv(Compiler* c) {
  return c->addnative(13, stdlibenvname, stdlibenvval, stdlibenvcode, stdlibenvtype, c->m);
}
