// Core natives: the basic types, integers, lists and arrays, and the
// registration of the core tables in their fixed order.
//
// Every native takes its arguments from the value stack (the last on top)
// and leaves one result in place of the first; "the int of" a word is its
// arithmetic shift, so nil reads as 0.
#include <cstdlib>
#include <cstring>

#include "compiler.h"
#include "stdlib_core.h"

static Memory* MEM(void* context) { return static_cast<Memory*>(context); }

// Replaces the n arguments on the stack top by the result (pushes it when
// there are none).
static int result(Memory* m, int nargs, uint32_t w) {
  if (nargs == 0) return m->push(w);
  m->stackset(m->getslot(nargs - 1), w);
  m->drop(nargs - 1);
  return 0;
}

// ---- basic types ----

static int stdlib_zirel(void* context) { return MEM(context)->push(INTTOVAL(0xFFC000)); }

// ---- integers ----

// Negating the word negates the int; the most negative int stays as it is.
static int stdlib_abs(void* context) {
  // abs's single argument slot is already the result's, so a value is written only for a negative
  // int and nothing is dropped; nil and non-negative ints answer themselves.
  Memory* m = MEM(context);
  uint32_t w = m->get(0);
  if (w != NIL && VALTOINT(w) < 0) m->stackset(m->getslot(0), 0u - w);
  return 0;
}

// Ties answer a, the first argument, and nil reads as 0, so max(nil, -3) answers nil itself: 0 <
// -3 is false.
static int stdlib_max(void* context) {
  Memory* m = MEM(context);
  uint32_t a = m->get(1), b = m->get(0);
  return result(m, 2, VALTOINT(a) < VALTOINT(b) ? b : a);
}

// Ties answer a here as well, so min(nil, 2) answers nil, since 2 < 0 is false.
static int stdlib_min(void* context) {
  Memory* m = MEM(context);
  uint32_t a = m->get(1), b = m->get(0);
  return result(m, 2, VALTOINT(b) < VALTOINT(a) ? b : a);
}

// The mask keeps the int within 0 to 65535 whatever range the C library's rand has.
static int stdlib_rand(void* context) { return MEM(context)->push(INTTOVAL(rand() & 0xFFFF)); }

// A negative int becomes a large unsigned seed and nil seeds 0; the argument stays as the result.
static int stdlib_srand(void* context) {
  srand(static_cast<unsigned>(VALTOINT(MEM(context)->get(0))));
  return 0;
}

// ---- lists ----

static uint32_t head(uint32_t cell) { return TABGET(VALTOPNT(cell), 0); }
static uint32_t tail(uint32_t cell) { return TABGET(VALTOPNT(cell), 1); }

// hd and tl of nil answer nil rather than reading a block.
static int stdlib_hd(void* context) {
  Memory* m = MEM(context);
  uint32_t l = m->get(0);
  return result(m, 1, l == NIL ? NIL : head(l));
}

static int stdlib_tl(void* context) {
  Memory* m = MEM(context);
  uint32_t l = m->get(0);
  return result(m, 1, l == NIL ? NIL : tail(l));
}

// Each cell is counted while following tails until nil, so the empty list counts 0.
static int stdlib_listlen(void* context) {
  Memory* m = MEM(context);
  int32_t n = 0;
  for (uint32_t l = m->get(0); l != NIL; l = tail(l)) n++;
  return result(m, 1, INTTOVAL(n));
}

static int stdlib_listnth(void* context) {
  Memory* m = MEM(context);
  uint32_t l = m->get(1), nw = m->get(0);
  // A nil or negative index answers nil, and so does an index past the end, because the walk stops
  // at nil. With 10::20::30::nil and 2, two tails are taken and the head 30 is answered.
  if (nw == NIL || VALTOINT(nw) < 0) return result(m, 2, NIL);
  for (int32_t n = VALTOINT(nw); n > 0 && l != NIL; n--) l = tail(l);
  return result(m, 2, l == NIL ? NIL : head(l));
}

static int stdlib_listend(void* context) {
  Memory* m = MEM(context);
  uint32_t l = m->get(1), nw = m->get(0);
  if (nw == NIL) return result(m, 2, NIL);
  // The loop runs from n down to 0, dropping n+1 cells: listend(10::20::30::nil, 1) takes two
  // tails and answers 30::nil. A negative n leaves the whole list, and a count past the end
  // answers nil.
  for (int32_t n = VALTOINT(nw); n >= 0 && l != NIL; n--) l = tail(l);
  return result(m, 2, l);
}

// Compares an element's slot 0 with the wanted key; each listswitch native passes its own rule.
typedef bool (*KEYMATCH)(uint32_t key, uint32_t wanted);

static bool sameword(uint32_t key, uint32_t wanted) { return key == wanted; }

static bool samestring(uint32_t key, uint32_t wanted) {
  if (key == NIL || wanted == NIL) return key == wanted;
  // Each string is read up to its first zero byte, as strcmp reads it.
  return !strcmp(STRSTART(VALTOPNT(key)), STRSTART(VALTOPNT(wanted)));
}

// Only ASCII capitals are lowered; bytes 0x80 and up compare as they are.
static int lower(unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }

static bool samestringnocase(uint32_t key, uint32_t wanted) {
  if (key == NIL || wanted == NIL) return key == wanted;
  const unsigned char* a = reinterpret_cast<const unsigned char*>(STRSTART(VALTOPNT(key)));
  const unsigned char* b = reinterpret_cast<const unsigned char*>(STRSTART(VALTOPNT(wanted)));
  // The loop ends at a's end or at the first pair that differs. The final check then holds only
  // when b ends at the same place: "Abc" against "aBC" is true, "ab" against "abc" is false.
  for (; *a && lower(*a) == lower(*b); a++, b++) {
  }
  return lower(*a) == lower(*b);
}

// The elements are pairs [key, value] or list cells [head, tail]: either way
// slot 0 is compared and slot 1 answered. Nil elements are skipped.
static int listswitch(Memory* m, KEYMATCH match) {
  uint32_t wanted = m->get(0);
  // The list is in slot 1 and the key in slot 0. The first match answers, so an earlier duplicate
  // key hides later ones, and no match answers nil.
  for (uint32_t l = m->get(1); l != NIL; l = tail(l)) {
    uint32_t e = head(l);
    if (e != NIL && match(TABGET(VALTOPNT(e), 0), wanted)) return result(m, 2, TABGET(VALTOPNT(e), 1));
  }
  return result(m, 2, NIL);
}

static int stdlib_listswitch(void* context) { return listswitch(MEM(context), sameword); }
static int stdlib_listswitchstr(void* context) { return listswitch(MEM(context), samestring); }
static int stdlib_listswitchstri(void* context) { return listswitch(MEM(context), samestringnocase); }

// ---- arrays ----

static int stdlib_newtab(void* context) {
  Memory* m = MEM(context);
  uint32_t nw = m->get(1);
  // The length is in slot 1 and the fill value in slot 0; a nil or negative length answers nil.
  if (nw == NIL || VALTOINT(nw) < 0) return result(m, 2, NIL);
  int32_t n = VALTOINT(nw);
  uint32_t t = m->malloc(n, TYPE_TAB);
  // On a failed allocation the arguments stay on the stack and MTLERR_OM is returned.
  if (!t) return MTLERR_OM;
  uint32_t v = m->get(0);
  for (int32_t i = 0; i < n; i++) m->tabset(t, static_cast<uint32_t>(i), v);
  return result(m, 2, PNTTOVAL(t));
}

static int stdlib_tablen(void* context) {
  Memory* m = MEM(context);
  uint32_t t = m->get(0);
  // A nil array answers nil, not 0.
  return result(m, 1, t == NIL ? NIL : INTTOVAL(static_cast<int32_t>(TABLEN(VALTOPNT(t)))));
}

// Pushes the slots in list order, then builds the cells from the end.
static int tabtolist(Memory* m, bool reverse) {
  uint32_t t = m->get(0);
  // A nil array is left in place as its own result.
  if (t == NIL) return 0;
  uint32_t a = VALTOPNT(t), n = TABLEN(a);
  for (uint32_t i = 0; i < n; i++) {
    // With reverse the slots are pushed from the last, so [1, 2, 3] pushes 3, 2, 1.
    int k = m->push(TABGET(a, reverse ? n - 1 - i : i));
    if (k) return k;
  }
  int k = m->push(NIL);
  // Each deftab(2) turns the top two words into a cell [element, rest]. After 1, 2, 3, nil are
  // pushed, the first call makes 3::nil and the third 1::2::3::nil. A failure stops the loop and
  // is returned.
  for (uint32_t i = 0; i < n && !k; i++) k = m->deftab(2);
  if (k) return k;
  // The finished list sits on top, above the array; result writes it into the array's slot and
  // drops one word.
  return result(m, 2, m->get(0));
}

static int stdlib_tabtolist(void* context) { return tabtolist(MEM(context), false); }
static int stdlib_tabtolistR(void* context) { return tabtolist(MEM(context), true); }

static int listtotab(Memory* m, bool reverse) {
  int32_t n = 0;
  // The list is counted first so the array is made at its final length; an empty list gives an
  // empty array, not nil.
  for (uint32_t l = m->get(0); l != NIL; l = tail(l)) n++;
  uint32_t t = m->malloc(n, TYPE_TAB);
  if (!t) return MTLERR_OM;
  uint32_t l = m->get(0);
  // With reverse the first head lands in the last slot: 1::2::3::nil gives [3, 2, 1].
  for (int32_t i = 0; i < n; i++, l = tail(l)) m->tabset(t, static_cast<uint32_t>(reverse ? n - 1 - i : i), head(l));
  return result(m, 1, PNTTOVAL(t));
}

static int stdlib_listtotab(void* context) { return listtotab(MEM(context), false); }
static int stdlib_listtotabR(void* context) { return listtotab(MEM(context), true); }

static int stdlib_tabtostr(void* context) {
  Memory* m = MEM(context);
  uint32_t t = m->get(0);
  if (t == NIL) return 0;
  uint32_t n = TABLEN(VALTOPNT(t));
  uint32_t s = m->storenosrc(static_cast<int>(n));
  if (!s) return MTLERR_OM;
  char* bytes = STRSTART(s);
  uint32_t a = VALTOPNT(m->get(0));
  // Only the low 8 bits of each int are kept, so 256 becomes byte 0 and -1 becomes 0xFF.
  for (uint32_t i = 0; i < n; i++) bytes[i] = static_cast<char>(VALTOINT(TABGET(a, i)) & 255);
  return result(m, 1, PNTTOVAL(s));
}

// Bytes are read as signed: 0x80-0xFF give -128 to -1.
static int stdlib_strtotab(void* context) {
  Memory* m = MEM(context);
  uint32_t s = m->get(0);
  if (s == NIL) return 0;
  uint32_t n = STRLEN(VALTOPNT(s));
  uint32_t t = m->malloc(static_cast<int>(n), TYPE_TAB);
  if (!t) return MTLERR_OM;
  const signed char* bytes = reinterpret_cast<const signed char*>(STRSTART(VALTOPNT(m->get(0))));
  for (uint32_t i = 0; i < n; i++) TABSETRAW(t, i, INTTOVAL(bytes[i]));
  return result(m, 1, PNTTOVAL(t));
}

// ---- tables ----

static const char* const corename[] = {nullptr, nullptr, nullptr, nullptr, nullptr, "zirel"};
// Each group of four parallel tables gives, per entry, a name, a value, a code and a type. The
// entries with a null name and CODE_TYPE carry the types I, S, F, Env and Type, and zirel is a
// native of no argument.
static const NATIVEVAL coreval[] = {0, 0, 0, 0, 0, NATIVEFUN(stdlib_zirel)};
static const int corecode[] = {CODE_TYPE, CODE_TYPE, CODE_TYPE, CODE_TYPE, CODE_TYPE, 0};
static const char* const coretype[] = {"I", "S", "F", "Env", "Type", "fun[]I"};

static const char* const stdlibintname[] = {"abs", "max", "min", "rand", "srand"};
static const NATIVEVAL stdlibintval[] = {NATIVEFUN(stdlib_abs), NATIVEFUN(stdlib_max), NATIVEFUN(stdlib_min),
                                         NATIVEFUN(stdlib_rand), NATIVEFUN(stdlib_srand)};
// For natives the code is the number of arguments taken from the stack: abs 1, max 2, rand 0.
static const int stdlibintcode[] = {1, 2, 2, 0, 1};
static const char* const stdlibinttype[] = {"fun[I]I", "fun[I I]I", "fun[I I]I", "fun[]I", "fun[I]I"};

static const char* const stdliblistname[] = {
    "hd",         "tl",            "listlen",        "listnth",        "listend",        "listswitch",
    "listswitchl", "listswitchstr", "listswitchlstr", "listswitchstri", "listswitchlstri",
};
// The listswitchl natives reuse the listswitch functions. An element that is itself a list cell is
// matched on its head and answered by its tail.
static const NATIVEVAL stdliblistval[] = {
    NATIVEFUN(stdlib_hd),           NATIVEFUN(stdlib_tl),           NATIVEFUN(stdlib_listlen),
    NATIVEFUN(stdlib_listnth),      NATIVEFUN(stdlib_listend),      NATIVEFUN(stdlib_listswitch),
    NATIVEFUN(stdlib_listswitch),   NATIVEFUN(stdlib_listswitchstr), NATIVEFUN(stdlib_listswitchstr),
    NATIVEFUN(stdlib_listswitchstri), NATIVEFUN(stdlib_listswitchstri),
};
static const int stdliblistcode[] = {1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2};
static const char* const stdliblisttype[] = {
    "fun[list u0]u0",          "fun[list u0]list u0",        "fun[list u0]I",
    "fun[list u0 I]u0",        "fun[list u0 I]list u0",      "fun[list[u0 u1]u0]u1",
    "fun[list list u0 u0]list u0", "fun[list[S u0]S]u0",     "fun[list list S S]list S",
    "fun[list[S u0]S]u0",      "fun[list list S S]list S",
};

static const char* const stdlibtabname[] = {"newtab",    "tablen",     "tabtolist", "tabtolistR",
                                            "listtotab", "listtotabR", "tabtostr",  "strtotab"};
static const NATIVEVAL stdlibtabval[] = {
    NATIVEFUN(stdlib_newtab),    NATIVEFUN(stdlib_tablen),     NATIVEFUN(stdlib_tabtolist),
    NATIVEFUN(stdlib_tabtolistR), NATIVEFUN(stdlib_listtotab),  NATIVEFUN(stdlib_listtotabR),
    NATIVEFUN(stdlib_tabtostr),  NATIVEFUN(stdlib_strtotab),
};
// newtab alone takes two arguments, the length and the fill value.
static const int stdlibtabcode[] = {2, 1, 1, 1, 1, 1, 1, 1};
static const char* const stdlibtabtype[] = {"fun[I u0]tab u0",   "fun[tab u0]I",       "fun[tab u0]list u0",
                                            "fun[tab u0]list u0", "fun[list u0]tab u0", "fun[list u0]tab u0",
                                            "fun[tab I]S",        "fun[S]tab I"};

// Only the name table is counted and that count serves all four, so each group's tables must keep
// the same length.
#define NBENTRIES(names) static_cast<int>(sizeof(names) / sizeof(names[0]))

int Compiler::addstdlibcore() {
  int k;
  // The tables are registered in this order. The first nonzero k stops registration and is
  // returned, and every later table is left unregistered.
  if ((k = addnative(NBENTRIES(corename), corename, coreval, corecode, coretype, m))) return k;
  if ((k = coreaddxml(this))) return k;
  if ((k = addnative(NBENTRIES(stdlibintname), stdlibintname, stdlibintval, stdlibintcode, stdlibinttype, m)))
    return k;
  if ((k = addnative(NBENTRIES(stdliblistname), stdliblistname, stdliblistval, stdliblistcode, stdliblisttype, m)))
    return k;
  if ((k = addnative(NBENTRIES(stdlibtabname), stdlibtabname, stdlibtabval, stdlibtabcode, stdlibtabtype, m)))
    return k;
  if ((k = coreaddsys(this))) return k;
  if ((k = coreaddfixarg(this))) return k;
  return coreaddenv(this);
}
