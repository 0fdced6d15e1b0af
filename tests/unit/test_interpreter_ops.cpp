// The opcodes' value rules: integers, floats, truth values, tables, locals
// and globals, one case per line; and the dynamic lookup `search`.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "interp_fixture.h"

namespace {

// Tagged integer word: n shifted left by one, so bit 0 is clear and only the low 31 bits of n
// survive. I(1073741824) and I(-1073741824) are both 0x80000000, which is why the int 1073741824
// case expects the negative value.
constexpr uint32_t I(int n) { return static_cast<uint32_t>(n) << 1; }
// Float value word. The cases show bit 0 is cleared, so 1.0000001f, one step above 1.0, comes back
// as 0x3F800000.
uint32_t F(float f) { return FLOATTOVAL(f); }
// The float as a value word holds it.
float C(float f) { return VALTOFLOAT(F(f)); }
// Float comparisons leave this word rather than I(1). After ltf, int 1; eq gives I(0), yet else
// still treats the word as true.
constexpr uint32_t T = FLOAT_TRUE;

struct OpCase {
  const char* code;  // run with two nil locals, then ret
  uint32_t expect;
};

using InterpOps = InterpTest;
// Every test runs once for each value of the Bool parameter, and dispatchName names each instance.
INSTANTIATE_TEST_SUITE_P(Dispatch, InterpOps, ::testing::Bool(), dispatchName);

TEST_P(InterpOps, ValueRules) {
  // Rules traced by the cases: div truncates toward zero and mod takes the sign of the dividend
  // (-7 / 2 = -3, -7 mod 2 = -1). Shift counts wrap at 32, so 33 acts as 1, -1 acts as 31, and -8
  // shr 35 is -8 shr 3 = -1. 1.0 divf nil gives 1 / 1.4e-45, so nil is not 0.0 as a float. Fetch
  // out of range or from nil gives nil, and store always leaves the value it was given.
  const OpCase cases[] = {
      // integers: 31 bits that wrap, nil counts as 0
      {"int 7; int 2; div", I(3)},
      {"int -7; int 2; div", I(-3)},
      {"int -7; int 2; mod", I(-1)},
      {"int 7; int -2; mod", I(1)},
      {"int -1073741824; int -1; div", I(-1073741824)},  // wraps, no trap
      {"int -1073741824; int -1; mod", I(0)},
      {"int -1073741824; int -1; mul", I(-1073741824)},
      {"int -1073741824; neg", I(-1073741824)},
      {"int 536870912; int 536870912; add", I(-1073741824)},
      {"int -1073741824; int 1; sub", I(1073741823)},
      {"int 65536; int 65536; mul", I(0)},
      {"nil; int 5; add", I(5)},
      {"int 5; nil; sub", I(5)},
      {"nil; int 3; mul", I(0)},
      {"nil; neg", I(0)},
      {"nil; not", I(-1)},
      {"int 6; int 3; and", I(2)},
      {"int 6; int 3; or", I(7)},
      {"int 6; int 3; eor", I(5)},
      {"int 0; not", I(-1)},
      {"int 1; int 33; shl", I(2)},
      {"int 1; int 29; shl", I(536870912)},
      {"int 1; int 30; shl", I(-1073741824)},
      {"int 1; int -1; shl", I(0)},  // count 31: the bit falls off the 31-bit int
      {"int -8; int 1; shr", I(-4)},
      {"int -8; int 33; shr", I(-4)},
      {"int -8; int 35; shr", I(-1)},
      {"int 1073741824", I(-1073741824)},  // the operand's top bit is lost
      {"int 2147483647", I(-1)},
      {"int.b 255", I(255)},
      // comparisons and truth values
      {"int 3; int 3; eq", I(1)},
      {"nil; nil; eq", I(1)},
      {"nil; int 0; eq", I(0)},
      {"int 0; nil; ne", I(1)},
      {"int -1; int 1; lt", I(1)},
      {"int 1; int 1; lt", I(0)},
      {"int 1; int 1; le", I(1)},
      {"int -5; int -6; gt", I(1)},
      {"int 2; int 3; ge", I(0)},
      {"int -1073741824; int 1073741823; lt", I(1)},
      {"int 0; non", I(1)},
      {"nil; non", I(1)},
      {"int 5; non", I(0)},
      {"int.b 0; else no; int.b 1; goto end; no: int.b 0; end: nop", I(0)},
      {"nil; else no; int.b 1; goto end; no: int.b 0; end: nop", I(1)},
      {"int -1; else no; int.b 1; goto end; no: int.b 0; end: nop", I(1)},
      // floats: single precision, bit 0 cleared; comparisons give T
      {"float 1.5; float 2.25; addf", F(3.75f)},
      {"float 1.5; float 2.25; subf", F(-0.75f)},
      {"float 1.5; float 2.5; mulf", F(3.75f)},
      {"float 1.0; float 3.0; divf", F(1.0f / 3.0f)},
      {"float 0.1; float 0.2; addf", F(C(0.1f) + C(0.2f))},
      {"float 1.0; float 0.000001; divf", F(1.0f / C(0.000001f))},
      {"float 1.0; nil; divf", F(1.0f / 1.4e-45f)},  // nil is not 0.0
      {"float 2.0; negf", F(-2.0f)},
      {"float 1.0000001", 0x3F800000u},
      {"float 2.0; float 3.0; ltf", T},
      {"float 3.0; float 2.0; ltf", 0},
      {"float 3.0; float 2.0; gtf", T},
      {"float 2.0; float 2.0; lef", T},
      {"float 2.0; float 2.0; gef", T},
      {"float -0.0; float 0.0; lef", T},
      {"float nan; float 1.0; ltf", 0},
      {"float nan; float 1.0; gtf", 0},
      {"float 1.0; float nan; lef", 0},
      {"float nan; float nan; gef", 0},
      {"float 2.0; float 3.0; ltf; non", I(0)},
      {"float 2.0; float 3.0; ltf; int 1; eq", I(0)},
      {"float 2.0; float 3.0; ltf; else no; int.b 1; goto end; no: int.b 0; end: nop", I(1)},
      // tables
      {"int.b 10; int.b 20; deftab.b 2; int.b 1; fetch", I(20)},
      {"int.b 10; int.b 20; deftab.b 2; int -1; fetch", NIL},
      {"int.b 10; int.b 20; deftab.b 2; int.b 2; fetch", NIL},
      {"int.b 10; int.b 20; deftab.b 2; nil; fetch", NIL},
      {"nil; int.b 0; fetch", NIL},
      {"int.b 10; int.b 20; deftab.b 2; int.b 1; int.b 7; store", I(7)},
      {"int.b 10; int.b 20; deftab.b 2; int -1; int.b 7; store", I(7)},
      {"nil; int.b 0; int.b 7; store", I(7)},
      {"int.b 10; int.b 20; deftab.b 2; sloc.b 0;"
       "rloc.b 0; int.b 1; int.b 7; store; drop;"
       "rloc.b 0; int.b 2; int.b 8; store; drop;"
       "rloc.b 0; int -1; int.b 8; store; drop;"
       "rloc.b 0; nil; int.b 8; store; drop;"
       "rloc.b 0; fetch.b 0; rloc.b 0; fetch.b 1; add",
       I(17)},
      {"int.b 1; int.b 2; int.b 3; int.b 3; deftab; fetch.b 0", I(1)},
      {"int.b 1; int.b 2; int.b 3; int.b 3; deftab; fetch.b 2", I(3)},
      {"deftab.b 0; int.b 0; fetch", NIL},
      {"int.b 3; mktab; int.b 2; fetch", NIL},
      {"mktab.b 3; fetch.b 1", NIL},
      {"nil; fetch.b 0", NIL},
      {"mktab.b 2; int.b 5; int.b 1; setstr; fetch.b 1", I(5)},
      {"mktab.b 2; int.b 5; int.b 2; setstr; fetch.b 0", NIL},
      {"nil; int.b 5; int.b 0; setstr", NIL},
      {"mktab.b 2; int.b 5; setstr.b 0; fetch.b 0", I(5)},
      {"nil; int.b 5; setstr.b 0", NIL},
      {"mktab.b 2; int.b 5; int.b 1; update; fetch.b 1", I(5)},
      {"mktab.b 2; int.b 5; update.b 1; fetch.b 1", I(5)},
      {"nil; int.b 5; update.b 1", NIL},
      {"int.b 3; int.b 4; deftab.b 2; first; sloc.b 0; drop; rloc.b 0", I(3)},
      {"int.b 3; int.b 4; deftab.b 2; first; drop; fetch.b 1", I(4)},
      {"nil; first; sloc.b 0; drop; rloc.b 0", NIL},
      // stack and locals
      {"int.b 5; dup; add", I(10)},
      {"int.b 5; int.b 6; drop", I(5)},
      {"nil", NIL},
      {"nop; int.b 1; nop", I(1)},
      {"rloc.b 1", NIL},
      {"int.b 5; int.b 1; sloc; int.b 1; rloc", I(5)},
      {"int.b 1; int.b 9; sloc2; rloc.b 1; add", I(18)},
      // globals: 0 is a reference holding 100, 1 a literal string
      {"rglob.b 0", I(100)},
      {"int.b 0; rglob", I(100)},
      {"int.b 0; int.b 7; sglob2; rglob.b 0; add", I(14)},
      {"rglobv.b 1; int.b 1; rglobv; eq", I(1)},
  };
  // Each case gets fresh globals. Global 0 is a reference holding I(100), which rglob reads
  // through and sglob2 writes. Global 1 is the string word itself, and rglobv.b 1 and rglobv agree
  // on it.
  for (const OpCase& c : cases) {
    uint32_t g = ref("g", I(100));
    EXPECT_EQ(0, m->pushstring("lit"));
    // The string is read from the stack top and dropped only after fun has stored it among the
    // globals.
    uint32_t lit = m->get(0);
    uint32_t f = fun("f", 0, 2, std::string(c.code) + "; ret", {PNTTOVAL(g), lit});
    m->drop(1);
    uint32_t result = 0;
    // Every case must answer 0, so a trap fails here before the result is compared.
    EXPECT_EQ(0, run(f, {}, &result)) << c.code;
    EXPECT_EQ(c.expect, result) << c.code;
  }
}

// sglob2 writes into the reference's REF_VAL slot, so the store stays visible after the run. It
// also leaves the stored 42 on the stack as the result.
TEST_P(InterpOps, GlobalStoreIsSeenThroughTheReference) {
  uint32_t g = ref("g", I(1));
  uint32_t f = fun("f", 0, 0, "int.b 0; int.b 42; sglob2; ret", {PNTTOVAL(g)});
  EXPECT_EQ(I(42), call(f));
  EXPECT_EQ(I(42), TABGET(g, REF_VAL));
}

// else jumps on 0 or nil, so the build loop ends when local 0 reaches 0. Local 0 is then reused as
// the running sum.
TEST_P(InterpOps, TablesSurviveCollections) {
  // A list of 2000 cells built by deftab.b 2, summed after many full cycles.
  uint32_t f = fun("build", 0, 2,
                   "int 2000; sloc.b 0; nil; sloc.b 1;"
                   "loop: rloc.b 0; else done; rloc.b 0; rloc.b 1; deftab.b 2; sloc.b 1;"
                   "int.b 1; int.b 2; deftab.b 2; drop;"  // garbage
                   "rloc.b 0; int.b 1; sub; sloc.b 0; goto loop;"
                   "done: rloc.b 1;"
                   "sum: dup; non; else more; drop; rloc.b 0; goto end;"
                   "more: dup; fetch.b 0; rloc.b 0; add; sloc.b 0; fetch.b 1; goto sum;"
                   "end: ret");
  // The sum loop follows fetch.b 0 (number) and fetch.b 1 (tail) until nil, giving 2000 * 2001 / 2
  // = 2001000.
  EXPECT_EQ(I(2000 * 2001 / 2), call(f));
}

// ---- search ----

int nat_id(void* c) {
  (void)c;
  // These tests only look sfun up and never call it, so its body does nothing.
  return 0;
}

class InterpSearch : public InterpTest {
 protected:
  // Registers a variable "svar" of type I and a function "sfun" : fun[I]I.
  void registerNames() {
    // Names, values, codes and types are parallel arrays: entry 0 is svar with I(5) and CODE_VAR,
    // and entry 1 is sfun backed by nat_id.
    const char* names[] = {"svar", "sfun"};
    NATIVEVAL values[] = {static_cast<NATIVEVAL>(I(5)), NATIVEFUN(nat_id)};
    int codes[] = {CODE_VAR, 1};
    const char* types[] = {"I", "fun[I]I"};
    // A failed ASSERT_EQ leaves only this helper, and the calling test carries on.
    ASSERT_EQ(0, c->addnative(2, names, values, codes, types, m));
  }
  // Runs search on the name (nil when null), the system package (or nil)
  // and the type parsed from the text.
  uint32_t search(const char* name, const char* typetext, bool nilpackage = false) {
    if (name) EXPECT_EQ(0, m->pushstring(name));
    else EXPECT_EQ(0, m->push(NIL));
    // get(1) below reaches the name beneath the word type() leaves on top, which is why two words
    // are dropped.
    uint32_t t = PNTTOVAL(type(typetext));
    uint32_t pack = nilpackage ? NIL : c->getsystempackage();
    // Globals 0, 1 and 2 are pushed in that order as name, package and type. search consumes the
    // three and leaves one word for ret.
    uint32_t f = fun("f", 0, 0, "rglobv.b 0; rglobv.b 1; rglobv.b 2; search; ret", {m->get(1), pack, t});
    m->drop(2);
    return call(f);
  }
};
INSTANTIATE_TEST_SUITE_P(Dispatch, InterpSearch, ::testing::Bool(), dispatchName);

TEST_P(InterpSearch, FindsFunctionsOfAGeneralEnoughType) {
  registerNames();
  uint32_t sfun = TABGET(c->searchref(sys, "sfun"), REF_VAL);
  ASSERT_NE(NIL, sfun);
  EXPECT_EQ(sfun, search("sfun", "fun[I]I"));
  EXPECT_EQ(NIL, search("sfun", "fun[S]S"));
  EXPECT_EQ(NIL, search("sfun", "fun[u0]u0"));  // fun[I]I is not that general
  EXPECT_EQ(NIL, search("nosuchname", "fun[I]I"));
  EXPECT_EQ(NIL, search(nullptr, "fun[I]I"));
  EXPECT_EQ(NIL, search("sfun", "fun[I]I", true));
  // A nil type finds nothing either.
  EXPECT_EQ(0, m->pushstring("sfun"));
  // This call is built by hand because the helper always parses a type; here the type global is
  // NIL.
  uint32_t f = fun("f", 0, 0, "rglobv.b 0; rglobv.b 1; rglobv.b 2; search; ret", {m->get(0), c->getsystempackage(), NIL});
  m->drop(1);
  EXPECT_EQ(NIL, call(f));
}

TEST_P(InterpSearch, AVariableGivesNil) {
  registerNames();
  EXPECT_EQ(NIL, search("svar", "I"));
}

TEST_P(InterpSearch, APolymorphicFunctionMatchesAnInstance) {
  // "hd" : fun[list u0]u0 from the core natives, if registered.
  uint32_t r = c->searchref(sys, "hd");
  // If hd is not registered there is nothing to match, so the test skips instead of failing.
  if (!r) GTEST_SKIP() << "no hd native registered";
  EXPECT_EQ(TABGET(r, REF_VAL), search("hd", "fun[list I]I"));
}

}  // namespace
