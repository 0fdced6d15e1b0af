// Partial application: fixargN copies a function record with one argument
// fewer and the value at the head of its bound values; the copies run
// through Interpreter::go like any function value.
#include <string>

#include "interp_fixture.h"
#include "native_fixture.h"

namespace {

Memory* running = nullptr;  // the Memory of the test being run

// a b -> a*10 + b
int nat_digits(void*) {
  Memory* m = running;
  uint32_t b = m->pull();
  m->stackset(m->getslot(0), INTTOVAL(VALTOINT(m->get(0)) * 10 + VALTOINT(b)));
  return 0;
}

class StdlibFixarg : public NativeCalls<InterpTest> {
 protected:
  void SetUp() override {
    NativeCalls<InterpTest>::SetUp();
    running = m;
  }
  // fixargN of f and x, through the native.
  uint32_t fix(int n, uint32_t f, uint32_t x) {
    std::string name = "fixarg" + std::to_string(n);
    uint32_t r = callnative(name.c_str(), {f, x});
    if (r != NIL) {
      EXPECT_EQ(0, m->addroot(VALTOPNT(r)));
    }
    m->drop(1);
    return r;
  }
};

INSTANTIATE_TEST_SUITE_P(Dispatch, StdlibFixarg, ::testing::Bool(), dispatchName);

TEST_P(StdlibFixarg, NativeGetsTheFixedValueLast) {
  uint32_t g = native("digits", 2, nat_digits);
  uint32_t h = fix(2, g, I(7));
  // The copy: one argument fewer, the value bound, the rest shared.
  uint32_t rec = VALTOPNT(h), grec = VALTOPNT(g);
  EXPECT_NE(grec, rec);
  EXPECT_EQ(I(1), TABGET(rec, FUN_NBARGS));
  EXPECT_EQ(I(2), TABGET(grec, FUN_NBARGS));
  for (int slot : {FUN_NBLOCALS, FUN_BC, FUN_GLOBALS, FUN_REF}) EXPECT_EQ(TABGET(grec, slot), TABGET(rec, slot));
  uint32_t bound = TABGET(rec, FUN_BOUND);
  ASSERT_NE(NIL, bound);
  EXPECT_EQ(I(7), TABGET(VALTOPNT(bound), 0));
  EXPECT_EQ(NIL, TABGET(VALTOPNT(bound), 1));
  EXPECT_EQ(NIL, TABGET(grec, FUN_BOUND));

  EXPECT_EQ(I(37), call(h, {I(3)}));
  // Fixing the remaining argument: a function of none.
  uint32_t k = fix(1, h, I(3));
  EXPECT_EQ(I(0), TABGET(VALTOPNT(k), FUN_NBARGS));
  EXPECT_EQ(I(37), call(k));
  EXPECT_EQ(I(37), call(h, {I(3)}));  // h is unchanged
}

TEST_P(StdlibFixarg, CompiledFunction) {
  // f a b c = a*100 + b*10 + c
  uint32_t f = fun("f", 3, 3, "rloc.b 0; int.b 100; mul; rloc.b 1; int.b 10; mul; add; rloc.b 2; add; ret");
  uint32_t f3 = fix(3, f, I(3));
  EXPECT_EQ(I(123), call(f3, {I(1), I(2)}));
  uint32_t f23 = fix(2, f3, I(2));
  EXPECT_EQ(I(123), call(f23, {I(1)}));
  EXPECT_EQ(I(423), call(fix(1, f23, I(4))));
}

TEST_P(StdlibFixarg, NilFunctionGivesNil) {
  int depth = m->getstackused();
  EXPECT_EQ(NIL, callnative("fixarg1", {NIL, I(5)}));
  EXPECT_EQ(depth + 1, m->getstackused());
}

TEST_P(StdlibFixarg, Signatures) {
  struct {
    int n;
    const char* text;
  } cases[] = {
      {1, "fun [fun [u0] u1 u0] fun [] u1"},
      {2, "fun [fun [u0 u1] u2 u1] fun [u0] u2"},
      {3, "fun [fun [u0 u1 u2] u3 u2] fun [u0 u1] u3"},
      {16,
       "fun [fun [u0 u1 u2 u3 u4 u5 u6 u7 u8 u9 u10 u11 u12 u13 u14 u15] u16 u15] "
       "fun [u0 u1 u2 u3 u4 u5 u6 u7 u8 u9 u10 u11 u12 u13 u14] u16"},
  };
  for (const auto& e : cases) {
    std::string name = "fixarg" + std::to_string(e.n);
    uint32_t ref = c->searchref(sys, name.c_str());
    ASSERT_NE(0u, ref) << name;
    EXPECT_EQ(I(2), TABGET(ref, REF_CODE));
    EXPECT_EQ(e.text, show(VALTOPNT(TABGET(ref, REF_TYPE)))) << name;
  }
  EXPECT_EQ(0u, c->searchref(sys, "fixarg17"));
  EXPECT_EQ(0u, c->searchref(sys, "fixarg0"));
}

}  // namespace
