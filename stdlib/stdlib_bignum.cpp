// The natives of big integers. A Bignum value is an external block holding
// the number, released by bigForget. Every native makes a new number and
// leaves its arguments alone; a nil Bignum or string argument gives nil, and
// so does a number too large to allocate.
#include <cstdint>
#include <cstdlib>

#include "bignum.h"
#include "compiler.h"
#include "stdlib_native.h"
#include "terminal.h"

// The native bytes of a number fitted to its limbs; numbers never change
// once pushed, so the figure declared then is the one given back.
static int64_t bigHeld(const Bignum* b) { return static_cast<int64_t>(sizeof(Bignum)) + 4 * int64_t(b->n); }

static void bigForget(Memory* m, void* obj) {
  m->term->printf(4, "Forget bignum %d\n", static_cast<int>(reinterpret_cast<intptr_t>(obj)));
  m->external(-bigHeld(static_cast<Bignum*>(obj)));
  bignumRelease(static_cast<Bignum*>(obj));
}

// The number of argument i (0 the top), or nullptr for nil.
static const Bignum* BIG(Memory* m, int i) {
  uint32_t w = m->get(i);
  return w == NIL ? nullptr : static_cast<const Bignum*>(EXTOBJ(VALTOPNT(w)));
}

// Replaces the nargs arguments by the number b (nil when b is null).
static int bigPush(Memory* m, int nargs, Bignum* b) {
  if (!b) return natresult(m, nargs, NIL);
  b = bignumFit(b);
  m->external(bigHeld(b));
  int k = m->pushExternal(b, bigForget);
  if (k) {
    m->external(-bigHeld(b));
    bignumRelease(b);
    return k;
  }
  return natresult(m, nargs, m->pull());
}

// A number that could not be made may have lacked only the memory that
// dropped numbers still hold: they are collected before the one more try
// (the arguments stay on the stack, so they survive).
#define BIGRETRY(m, expr) \
  ([&]() {                \
    Bignum* r_ = (expr);  \
    if (r_) return r_;    \
    (m)->reclaim();       \
    return (expr);        \
  }())

typedef Bignum* (*BIGOP1)(const Bignum*);
typedef Bignum* (*BIGOP2)(const Bignum*, const Bignum*);
typedef Bignum* (*BIGOP3)(const Bignum*, const Bignum*, const Bignum*);

static int big1(void* context, BIGOP1 f) {
  Memory* m = NATMEM(context);
  const Bignum* a = BIG(m, 0);
  return a ? bigPush(m, 1, BIGRETRY(m, f(a))) : natresult(m, 1, NIL);
}

static int big2(void* context, BIGOP2 f) {
  Memory* m = NATMEM(context);
  const Bignum *a = BIG(m, 1), *b = BIG(m, 0);
  return a && b ? bigPush(m, 2, BIGRETRY(m, f(a, b))) : natresult(m, 2, NIL);
}

static int big3(void* context, BIGOP3 f) {
  Memory* m = NATMEM(context);
  const Bignum *a = BIG(m, 2), *b = BIG(m, 1), *c = BIG(m, 0);
  return a && b && c ? bigPush(m, 3, BIGRETRY(m, f(a, b, c))) : natresult(m, 3, NIL);
}

// ---- conversions ----

static int bigFromInt(void* context) {
  Memory* m = NATMEM(context);
  uint32_t w = m->get(0);
  return w == NIL ? 0 : bigPush(m, 1, BIGRETRY(m, bignumFromInt(VALTOINT(w))));
}

static int bigFromDec(void* context) {
  Memory* m = NATMEM(context);
  uint32_t w = m->get(0);
  return w == NIL ? 0 : bigPush(m, 1, BIGRETRY(m, bignumFromDec(STRSTART(VALTOPNT(w)))));
}

static int bigFromBin(void* context) {
  Memory* m = NATMEM(context);
  uint32_t s = m->get(1);
  if (s == NIL) return natresult(m, 2, NIL);
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(STRSTART(VALTOPNT(s)));
  return bigPush(m, 2, BIGRETRY(m, bignumFromBin(bytes, STRLEN(VALTOPNT(s)), VALTOINT(m->get(0)) != 0)));
}

static int bigToInt(void* context) {
  Memory* m = NATMEM(context);
  const Bignum* a = BIG(m, 0);
  return natresult(m, 1, a ? INTTOVAL(static_cast<int32_t>(bignumToInt(a))) : NIL);
}

static int bigToDec(void* context) {
  Memory* m = NATMEM(context);
  const Bignum* a = BIG(m, 0);
  if (!a) return 0;
  char* text = bignumStringDec(a);
  if (!text) return natresult(m, 1, NIL);
  int k = m->pushstring(text);
  bignumStringRelease(text);
  return k ? k : natresult(m, 1, m->pull());
}

// A length of 0 or less gives "".
static int bigToBin(void* context) {
  Memory* m = NATMEM(context);
  if (m->get(1) == NIL) return natresult(m, 2, NIL);
  int32_t n = VALTOINT(m->get(0));
  if (n < 0) n = 0;
  int k = m->pushnosrc(n);
  if (k) return k;
  uint32_t s = VALTOPNT(m->get(0));
  bignumStringBin(BIG(m, 2), reinterpret_cast<unsigned char*>(STRSTART(s)), static_cast<uint32_t>(n));
  return natresult(m, 2, m->pull());
}

static int bigNbits(void* context) {
  Memory* m = NATMEM(context);
  const Bignum* a = BIG(m, 0);
  return natresult(m, 1, a ? INTTOVAL(static_cast<int32_t>(bignumNbits(a))) : NIL);
}

// ---- random numbers and primes ----

static int bigRand(void* context) {
  Memory* m = NATMEM(context);
  int32_t bits = VALTOINT(m->get(1));
  return bigPush(m, 2, BIGRETRY(m, bignumRand(bits, VALTOINT(m->get(0)) != 0)));
}

// A negative number of rounds counts as none. A size past what a round
// can hold is refused at once, rather than after drawing the candidate, and
// so are more rounds than can tell anything, which would keep the machine
// from every callback for minutes.
static int bigPrimal(void* context) {
  Memory* m = NATMEM(context);
  int32_t bits = VALTOINT(m->get(1));
  int32_t rounds = VALTOINT(m->get(0));
  if (bits > BIGNUM_MAXPRIMEBITS) {
    m->term->printf(2, "bigPrimal : more than %d bits refused\n", BIGNUM_MAXPRIMEBITS);
    return natresult(m, 2, NIL);
  }
  if (rounds > BIGNUM_MAXPRIMEROUNDS) {
    m->term->printf(2, "bigPrimal : more than %d rounds refused\n", BIGNUM_MAXPRIMEROUNDS);
    return natresult(m, 2, NIL);
  }
  return bigPush(m, 2, BIGRETRY(m, bignumPrimal(bits, rounds)));
}

// ---- arithmetic ----

static int bigAdd(void* context) { return big2(context, bignumAdd); }
static int bigSub(void* context) { return big2(context, bignumSub); }
static int bigMul(void* context) { return big2(context, bignumMul); }
static int bigDiv(void* context) { return big2(context, bignumDiv); }
static int bigMod(void* context) { return big2(context, bignumMod); }
static int bigNeg(void* context) { return big1(context, bignumNeg); }
static int bigAbs(void* context) { return big1(context, bignumAbs); }
static int bigShr(void* context) { return big1(context, bignumShr); }
static int bigShl(void* context) { return big1(context, bignumShl); }
static int bigInv(void* context) { return big2(context, bignumInv); }
static int bigMuln(void* context) { return big3(context, bignumMulN); }
static int bigExpn(void* context) { return big3(context, bignumExpN); }
static int bigPgcd(void* context) { return big2(context, bignumPgcd); }

static int bigCmp(void* context) {
  Memory* m = NATMEM(context);
  const Bignum *a = BIG(m, 1), *b = BIG(m, 0);
  return natresult(m, 2, a && b ? INTTOVAL(bignumCmp(a, b)) : NIL);
}

// ---- table ----

// Types are nameless references known by their node: the first entry
// declares the type Bignum through its type text.
static const char* const stdlibbignumsname[] = {
    nullptr, "bigFromInt", "bigFromDec", "bigFromBin", "bigToInt", "bigToDec", "bigToBin", "bigNbits",
    "bigRand", "bigAdd",    "bigSub",     "bigMul",     "bigDiv",   "bigNeg",   "bigAbs",   "bigCmp",
    "bigShr",  "bigShl",    "bigMod",     "bigInv",     "bigMuln",  "bigExpn",  "bigPrimal", "bigPgcd",
};
static const NATIVEVAL stdlibbignumsval[] = {
    0,                    NATIVEFUN(bigFromInt), NATIVEFUN(bigFromDec), NATIVEFUN(bigFromBin),
    NATIVEFUN(bigToInt),  NATIVEFUN(bigToDec),   NATIVEFUN(bigToBin),   NATIVEFUN(bigNbits),
    NATIVEFUN(bigRand),   NATIVEFUN(bigAdd),     NATIVEFUN(bigSub),     NATIVEFUN(bigMul),
    NATIVEFUN(bigDiv),    NATIVEFUN(bigNeg),     NATIVEFUN(bigAbs),     NATIVEFUN(bigCmp),
    NATIVEFUN(bigShr),    NATIVEFUN(bigShl),     NATIVEFUN(bigMod),     NATIVEFUN(bigInv),
    NATIVEFUN(bigMuln),   NATIVEFUN(bigExpn),    NATIVEFUN(bigPrimal),  NATIVEFUN(bigPgcd),
};
static const int stdlibbignumscode[] = {CODE_TYPE, 1, 1, 2, 1, 1, 2, 1, 2, 2, 2, 2,
                                        2,         1, 1, 2, 1, 1, 2, 2, 3, 3, 2, 2};
#define B1 "fun[Bignum]Bignum"
#define B2 "fun[Bignum Bignum]Bignum"
#define B3 "fun[Bignum Bignum Bignum]Bignum"
static const char* const stdlibbignumstype[] = {
    "Bignum",  "fun[I]Bignum", "fun[S]Bignum",  "fun[S I]Bignum", "fun[Bignum]I", "fun[Bignum]S",
    "fun[Bignum I]S", "fun[Bignum]I", "fun[I I]Bignum", B2, B2, B2,
    B2, B1, B1, "fun[Bignum Bignum]I", B1, B1,
    B2, B2, B3, B3, "fun[I I]Bignum", B2,
};

constexpr int NBBIGNUMS = 24;
static_assert(sizeof(stdlibbignumsname) / sizeof(stdlibbignumsname[0]) == NBBIGNUMS, "24 entries");
static_assert(sizeof(stdlibbignumsval) / sizeof(stdlibbignumsval[0]) == NBBIGNUMS, "24 entries");
static_assert(sizeof(stdlibbignumscode) / sizeof(stdlibbignumscode[0]) == NBBIGNUMS, "24 entries");
static_assert(sizeof(stdlibbignumstype) / sizeof(stdlibbignumstype[0]) == NBBIGNUMS, "24 entries");

int Compiler::addstdlibbignums() {
  return addnative(NBBIGNUMS, stdlibbignumsname, stdlibbignumsval, stdlibbignumscode, stdlibbignumstype, m);
}
