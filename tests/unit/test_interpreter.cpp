// Calls, frames, tail calls, natives, nested runs, pacing and the run-time
// error reports of the interpreter.
#include <gtest/gtest.h>

#include <string>

#include "interp_fixture.h"

namespace {

constexpr uint32_t I(int n) { return static_cast<uint32_t>(n) << 1; }

class Interp : public InterpTest {
 public:
  Memory* mem() { return m; }
  Interpreter* interp() { return in; }
  uint32_t saved = 0;  // a value or function for the natives
  int seen = 0;        // what a native observed
};

// The natives below get the fixture as their context. Their arguments are
// on the stack, the last on top.
Interp* ctx(void* c) { return static_cast<Interp*>(static_cast<InterpTest*>(c)); }

// a b -> a*10 + b
int nat_digits(void* c) {
  Memory* m = ctx(c)->mem();
  uint32_t b = m->pull();
  m->stackset(m->getslot(0), I(VALTOINT(m->get(0)) * 10 + VALTOINT(b)));
  return 0;
}
// x -> x, and one word too many.
int nat_two(void* c) {
  Memory* m = ctx(c)->mem();
  return m->push(I(5));
}
// x -> x with the answer -6.
int nat_fail(void* c) {
  (void)c;
  return MTLERR_SN;
}
// x -> x x with the answer -6.
int nat_failtwo(void* c) {
  Memory* m = ctx(c)->mem();
  m->push(I(1));
  return MTLERR_SN;
}
// x -> x with the answer 2, which is no error code.
int nat_two_answer(void* c) {
  (void)c;
  return 2;
}
// -> the saved pc word of the caller's caller frame.
int nat_callerpc(void* c) {
  Interp* t = ctx(c);
  Memory* m = t->mem();
  Interpreter* in = t->interp();
  const uint32_t* fp = m->stack.base + in->pp;
  int outer = VALTOINT(fp[FRAME_CALLERPP]);
  return m->push(m->stack.base[outer + FRAME_PC]);
}
// n -> n + the result of running the saved function on n (nested run).
int nat_reenter(void* c) {
  Interp* t = ctx(c);
  Memory* m = t->mem();
  Interpreter* in = t->interp();
  int pp = in->pp, locals = in->locals;
  const uint8_t* pc = in->pc;
  uint32_t globals = in->globals;
  uint32_t n = m->get(0);
  if (m->push(n) || m->push(t->saved)) return MTLERR_OM;
  int k = in->go();
  if (k) return k;
  uint32_t r = m->pull();
  t->seen = (pp == in->pp && locals == in->locals && pc == in->pc && globals == in->globals) ? 1 : -1;
  m->stackset(m->getslot(0), I(VALTOINT(n) + VALTOINT(r)));
  return 0;
}
// n -> the depth of the stack when it ran.
int nat_depth(void* c) {
  Memory* m = ctx(c)->mem();
  m->stackset(m->getslot(0), I(m->getstackused()));
  return 0;
}

#define INTERP_SUITE(name) INSTANTIATE_TEST_SUITE_P(Dispatch, name, ::testing::Bool(), dispatchName)

using InterpCalls = Interp;
INTERP_SUITE(InterpCalls);

TEST_P(InterpCalls, NoArgumentsNoLocalsResultInFunctionSlot) {
  uint32_t f = fun("seven", 0, 0, "int.b 7; ret");
  EXPECT_EQ(0, m->push(I(99)));
  int depth = m->getstackused();
  EXPECT_EQ(0, m->push(f));
  ASSERT_EQ(0, in->go());
  EXPECT_EQ(depth + 1, m->getstackused());
  EXPECT_EQ(I(7), m->get(0));
  EXPECT_EQ(I(99), m->get(1));
  EXPECT_EQ(-1, in->pp);
}

TEST_P(InterpCalls, ArgumentsAndLocals) {
  // f a b = let c = a - b in c * c  (local 2 starts as nil)
  uint32_t f = fun("f", 2, 3, "rloc.b 2; non; else bad; rloc.b 0; rloc.b 1; sub; sloc.b 2; rloc.b 2; rloc.b 2; mul; ret;"
                              "bad: int.b 255; ret");
  EXPECT_EQ(I(49), call(f, {I(10), I(3)}));
}

TEST_P(InterpCalls, BoundValuesComeLast) {
  // f a b c = a*100 + b*10 + c
  const char* body = "rloc.b 0; int.b 100; mul; rloc.b 1; int.b 10; mul; add; rloc.b 2; add; ret";
  uint32_t f = fun("f", 3, 3, body);
  uint32_t f3 = fixarg(f, I(3));
  EXPECT_EQ(I(123), call(f3, {I(1), I(2)}));
  uint32_t f23 = fixarg(f3, I(2));  // the newer bound value comes first
  EXPECT_EQ(I(123), call(f23, {I(1)}));
  // A native counts its bound values as arguments in the height check.
  uint32_t d = native("digits", 2, nat_digits);
  EXPECT_EQ(I(47), call(fixarg(d, I(7)), {I(4)}));
}

TEST_P(InterpCalls, NilThroughExecFails) {
  uint32_t f = fun("callnil", 0, 0, "int.b 1; nil; exec; ret");
  std::string out = sysout([&] {
    uint32_t r;
    EXPECT_EQ(MTLERR_NOFUN, run(f, {}, &r));
  });
  EXPECT_EQ("BCexec : fun callnil\nBCexec : no function defined\n\nInterpreter : RUNTIME ERROR = No function defined\n",
            out);
  EXPECT_TRUE(m->stopped);
  // A stopped machine runs nothing and says nothing (f is gone with the
  // heap; an int stands in for it).
  out = sysout([&] {
    m->push(I(0));
    EXPECT_EQ(MTLERR_ABORT, in->go());
  });
  EXPECT_EQ("", out);
}

TEST_P(InterpCalls, NilAtTheTopOfARunFails) {
  std::string out = sysout([&] {
    m->push(NIL);
    EXPECT_EQ(MTLERR_NOFUN, in->go());
  });
  // No frame runs yet: the chain is empty.
  EXPECT_EQ("BCexec : no function defined\n\nInterpreter : RUNTIME ERROR = No function defined\n", out);
}

TEST_P(InterpCalls, NilTwoCallsDeepPrintsTheChain) {
  // A function value that is nil, and a global that holds nil (a prototype
  // never defined), whose call the loop joins with rglob.b.
  const char* calls[] = {"nil; exec", "rglob.b 0; exec"};
  for (const char* call : calls) {
    uint32_t proto = ref("proto");
    uint32_t b = fun("inner", 0, 0, std::string("int.b 7; ") + call + "; int.b 1; add; ret", {PNTTOVAL(proto)});
    uint32_t a = fun("middle", 0, 0, "rglobv.b 0; exec; int.b 1; add; ret", {b});
    uint32_t f = fun("outer", 0, 0, "rglobv.b 0; exec; int.b 1; add; ret", {a});
    uint32_t r;
    std::string out = sysout([&] { EXPECT_EQ(MTLERR_NOFUN, run(f, {}, &r)); });
    EXPECT_EQ("BCexec : fun inner\nBCexec : fun middle\nBCexec : fun outer\nBCexec : no function defined\n"
              "\nInterpreter : RUNTIME ERROR = No function defined\n",
              out)
        << call;
    TearDown();
    SetUp();
  }
}

TEST_P(InterpCalls, NilThroughCallAndCallrGivesNil) {
  const char* cases[] = {
      "nil; int.b 1; int.b 2; callr.b 2",  // drops the arguments
      "nil; int.b 1; int.b 2; int.b 2; callr",
      "nil; nil; call",
      "nil; int.b 1; int.b 2; deftab.b 2; call",
  };
  for (const char* seq : cases) {
    EXPECT_EQ(NIL, call(fun("f", 0, 0, std::string(seq) + "; ret"))) << seq;
    // ret's height check proves that exactly one word replaced the operands.
    EXPECT_EQ(I(4), call(fun("g", 0, 0, "int.b 4; " + std::string(seq) + "; drop; ret"))) << seq;
  }
}

TEST_P(InterpCalls, CallAndCallrPassArguments) {
  uint32_t d = native("digits", 2, nat_digits);
  uint32_t g = fun("g", 2, 2, "rloc.b 0; rloc.b 1; sub; ret");
  struct Case {
    const char* text;
    uint32_t expect;
  } cases[] = {
      {"rglobv.b 0; int.b 9; int.b 4; callr.b 2; ret", I(5)},
      {"rglobv.b 0; int.b 9; int.b 4; int.b 2; callr; ret", I(5)},
      {"rglobv.b 0; int.b 9; int.b 4; deftab.b 2; call; ret", I(5)},
      {"rglobv.b 1; int.b 9; int.b 4; callr.b 2; ret", I(94)},
      {"rglobv.b 1; int.b 9; int.b 4; deftab.b 2; call; int.b 1; add; ret", I(95)},
  };
  for (auto& c : cases) EXPECT_EQ(c.expect, call(fun("f", 0, 0, c.text, {g, d}))) << c.text;
}

TEST_P(InterpCalls, NativeAtTheTopOfARun) {
  uint32_t d = native("digits", 2, nat_digits);
  EXPECT_EQ(I(12), call(d, {I(1), I(2)}));
}

TEST_P(InterpCalls, NativeLeavingTwoResults) {
  uint32_t two = native("two", 1, nat_two);
  uint32_t f = fun("f", 0, 0, "int.b 3; rglobv.b 0; exec; ret", {two});
  uint32_t sp = 0;
  std::string out = sysout([&] {
    m->push(I(1));
    sp = static_cast<uint32_t>(m->getstackused());
    uint32_t r;
    EXPECT_EQ(MTLERR_RET, run(f, {}, &r));
  });
  // Frame of f: function slot at sp+1 .. pp = sp+6; 3 at sp+7; the native
  // should leave the height at sp+7 and leaves sp+8.
  char expect[128];
  snprintf(expect, sizeof expect, "C_error pp=%x, should be %x\nnarg=1 adress=", sp + 8, sp + 7);
  EXPECT_EQ(0u, out.find(expect)) << out;
  EXPECT_NE(std::string::npos, out.find("\n\nInterpreter : RUNTIME ERROR = Bad implementation on 'return'\n")) << out;
}

TEST_P(InterpCalls, NativeAtTheTopOfARunLeavingTwoResults) {
  // The height is checked before the run is declared over.
  uint32_t two = native("two", 1, nat_two);
  int sp = m->getstackused();
  uint32_t r;
  std::string out = sysout([&] { EXPECT_EQ(MTLERR_RET, run(two, {I(3)}, &r)); });
  char expect[128];
  snprintf(expect, sizeof expect, "C_error pp=%x, should be %x\nnarg=1 adress=", sp + 2, sp + 1);
  EXPECT_EQ(0u, out.find(expect)) << out;
  EXPECT_NE(std::string::npos, out.find("\n\nInterpreter : RUNTIME ERROR = Bad implementation on 'return'\n")) << out;
}

TEST_P(InterpCalls, ExecnPassesAFailingNativesAnswerBeforeTheHeight) {
  struct Case {
    NATIVE f;
    int expect;
    bool cline;
  } cases[] = {
      {nat_two, MTLERR_RET, true},       // wrong height
      {nat_failtwo, MTLERR_SN, false},   // fails and wrong height: its own answer
      {nat_fail, MTLERR_SN, false},      // fails with the right height
      {nat_digits, 0, false},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.expect);
    int arity = c.f == nat_digits ? 2 : 1;
    uint32_t nat = native("n", arity, c.f);
    std::string text = arity == 2 ? "int.b 3; int.b 4; execn " : "int.b 3; execn ";
    uint32_t f = fun("f", 0, 0, text + std::to_string(VALTOPNT(nat)) + "; ret");
    uint32_t r = 0;
    std::string out = sysout([&] { EXPECT_EQ(c.expect, run(f, {}, &r)); });
    EXPECT_EQ(c.cline, out.find("C_error pp=") == 0) << out;
    if (c.expect == 0) {
      EXPECT_EQ(I(34), r);
    }
    if (c.expect) {
      TearDown();
      SetUp();
    }
  }
}

TEST_P(InterpCalls, ExecOfAFailingNativeKeepsItsAnswer) {
  // Through exec the answer comes first: no height lines.
  uint32_t nat = native("n", 1, nat_failtwo);
  uint32_t f = fun("f", 0, 0, "int.b 3; rglobv.b 0; exec; ret", {nat});
  uint32_t r;
  std::string out = sysout([&] { EXPECT_EQ(MTLERR_SN, run(f, {}, &r)); });
  EXPECT_EQ("\nInterpreter : RUNTIME ERROR = Syntax error\n", out);
}

TEST_P(InterpCalls, ANativesOtherAnswerEndsTheRun) {
  uint32_t nat = native("n", 1, nat_two_answer);
  uint32_t f = fun("f", 0, 0, "int.b 3; rglobv.b 0; exec; ret", {nat});
  uint32_t r;
  std::string out = sysout([&] { EXPECT_EQ(2, run(f, {}, &r)); });
  EXPECT_EQ("\nInterpreter : RUNTIME ERROR = Unknown error\n", out);
  EXPECT_TRUE(m->stopped);
}

TEST_P(InterpCalls, WrongHeightAtRet) {
  uint32_t f = fun("f", 0, 0, "int.b 1; int.b 2; ret");
  m->push(I(0));
  int sp = m->getstackused();
  uint32_t code = VALTOPNT(TABGET(VALTOPNT(f), FUN_BC));
  uint32_t pcaddr = BLOCKADDR(STRSTART(code)) + 5;  // after the ret byte
  uint32_t r;
  std::string out = sysout([&] { EXPECT_EQ(MTLERR_RET, run(f, {}, &r)); });
  char expect[160];
  snprintf(expect, sizeof expect,
           "bytecode pp=%d, should be %d (pc=%x)\n\nInterpreter : RUNTIME ERROR = Bad implementation on 'return'\n",
           sp + 6 + 2, sp + 6 + 1, pcaddr);
  EXPECT_EQ(expect, out);
}

TEST_P(InterpCalls, IllegalOpcodes) {
  struct Case {
    int byte;
    int shown;
  } cases[] = {{66, 66}, {127, 127}, {128, -128}, {255, -1}};
  for (auto& c : cases) {
    uint32_t f = fun("f", 0, 0, "int.b 1; drop; byte " + std::to_string(c.byte) + "; ret");
    uint32_t r;
    std::string out = sysout([&] { EXPECT_EQ(MTLERR_OP, run(f, {}, &r)); });
    EXPECT_EQ("\nInterpreter : RUNTIME ERROR = Illegal Opcode " + std::to_string(c.shown) + " at 4\n", out);
    EXPECT_TRUE(m->stopped);
    EXPECT_EQ(-1, in->pp);
    TearDown();
    SetUp();
  }
}

// loop n a = if n == 0 then a else loop (n - 1) (a + 1), with the recursive
// call made by `how` (exec, callr.b or callr) and followed by `tail` before ret.
std::string loopcode(const std::string& tail, const std::string& how = "exec") {
  const std::string args = "rloc.b 0; int.b 1; sub; rloc.b 1; int.b 1; add;";
  std::string callseq = how == "exec"      ? args + "rglob.b 0; exec;"
                        : how == "callr.b" ? "rglob.b 0;" + args + "callr.b 2;"
                                           : "rglob.b 0;" + args + "int.b 2; callr;";
  return "rloc.b 0; int.b 0; eq; else rec; rloc.b 1; goto end; rec: " + callseq + tail + "end: ret";
}

TEST_P(InterpCalls, MillionDeepTailRecursionInConstantStack) {
  struct Case {
    const char* how;
    const char* tail;
  } cases[] = {
      {"exec", ""},          {"exec", "nop; nop;"}, {"exec", "goto end;"}, {"exec", "goto hop; hop: nop; goto end;"},
      {"callr.b", ""},       {"callr", "nop;"},  // the call forms end in exec, tail test included
  };
  for (auto& c : cases) {
    uint32_t r = ref("loop");
    uint32_t f = fun(r, 2, 2, loopcode(c.tail, c.how), {PNTTOVAL(r)});
    int before = m->getstacktotal();
    EXPECT_EQ(I(1000000), call(f, {I(1000000), I(0)})) << c.how << " " << c.tail;
    EXPECT_EQ(before, m->getstacktotal()) << c.how << " " << c.tail;
  }
}

TEST_P(InterpCalls, TFCtestTable) {
  struct Case {
    const char* text;
    int expect;
  } cases[] = {
      {"ret", 1},
      {"nop; nop; ret", 1},
      {"goto e; int.b 1; e: ret", 1},
      {"goto a; a: nop; goto b; b: ret", 1},
      {"drop; ret", 0},
      {"add; ret", 0},
      {"nop; goto a; a: int.b 0; ret", 0},
      {"else a; a: ret", 0},
  };
  for (auto& c : cases) {
    std::string code = nydasm(c.text);
    in->bytecode = reinterpret_cast<const uint8_t*>(code.data());
    EXPECT_EQ(c.expect, in->TFCtest(in->bytecode)) << c.text;
  }
  in->bytecode = nullptr;
}

TEST_P(InterpCalls, NonTailCallSavesPc) {
  // f calls g, then adds 1: not a tail call, so f's frame keeps the offset
  // after its exec; g's native reads it.
  uint32_t pcnat = native("callerpc", 0, nat_callerpc);
  uint32_t g = fun("g", 0, 0, "rglobv.b 0; exec; ret", {pcnat});
  uint32_t f = fun("f", 0, 0, "nop; rglobv.b 0; exec; int.b 1; add; ret", {g});
  EXPECT_EQ(I(4 + 1), call(f));  // the exec byte is at 3, the saved offset 4
}

TEST_P(InterpCalls, NonTailRecursionGrowsTheStack) {
  // count n = if n == 0 then 0 else 1 + count (n - 1)
  uint32_t r = ref("count");
  uint32_t f = fun(r, 1, 1,
                   "rloc.b 0; else zero; int.b 1; rloc.b 0; int.b 1; sub; rglob.b 0; exec; add; ret;"
                   "zero: int.b 0; ret",
                   {PNTTOVAL(r)});
  EXPECT_EQ(I(5000), call(f, {I(5000)}));
  EXPECT_GE(m->getstacktotal(), 5000 * 7);
}

TEST_P(InterpCalls, FibAcrossStackGrowth) {
  uint32_t r = ref("fib");
  uint32_t f = fun(r, 1, 1,
                   "rloc.b 0; int.b 2; lt; else rec; rloc.b 0; goto end;"
                   "rec: rloc.b 0; int.b 1; sub; rglob.b 0; exec; rloc.b 0; int.b 2; sub; rglob.b 0; exec; add;"
                   "end: ret",
                   {PNTTOVAL(r)});
  EXPECT_EQ(I(6765), call(f, {I(20)}));
}

TEST_P(InterpCalls, ManyLocalsGrowTheStackInTheFramePush) {
  // 300 locals, all nil: the frame push itself grows the stack.
  uint32_t f = fun("big", 1, 300, "rloc.b 250; non; rloc.b 0; add; ret");
  EXPECT_EQ(I(42), call(f, {I(41)}));
  EXPECT_GE(m->getstacktotal(), 512);
}

TEST_P(InterpCalls, NestedRunKeepsTheOuterFrame) {
  Interp* t = this;
  // inner n = n * 2 ; outer a = let b = a + 1 in reenter b + b + global
  uint32_t inner = fun("inner", 1, 1, "rloc.b 0; int.b 2; mul; ret");
  t->saved = inner;
  uint32_t re = native("reenter", 1, nat_reenter);
  uint32_t glob = ref("glob", I(1000));
  uint32_t outer = fun("outer", 1, 2,
                       "rloc.b 0; int.b 1; add; sloc.b 1; rloc.b 1; rglobv.b 0; exec; rloc.b 1; add; rglob.b 1; add; ret",
                       {re, PNTTOVAL(glob)});
  // b = 6; reenter 6 = 6 + 12 = 18; 18 + 6 + 1000
  EXPECT_EQ(I(1024), call(outer, {I(5)}));
  EXPECT_EQ(1, t->seen);
}

TEST_P(InterpCalls, DivisionByZeroTwoCallsDeep) {
  struct Case {
    const char* op;
    const char* divisor;
    const char* who;
  } cases[] = {
      {"div", "int.b 0", "BCdiv"}, {"div", "nil", "BCdiv"}, {"mod", "int.b 0", "BCmod"},
      {"mod", "nil", "BCmod"},     {"divf", "float 0.0", "BCdivf"}, {"divf", "float -0.0", "BCdivf"},
  };
  for (auto& c : cases) {
    uint32_t b = fun("inner", 0, 0, std::string("int.b 7; ") + c.divisor + "; " + c.op + "; ret");
    uint32_t a = fun("middle", 0, 0, "rglobv.b 0; exec; int.b 1; add; ret", {b});
    uint32_t f = fun("outer", 0, 0, "rglobv.b 0; exec; int.b 1; add; ret", {a});
    uint32_t r;
    std::string out = sysout([&] { EXPECT_EQ(MTLERR_DIV, run(f, {}, &r)); });
    std::string w = c.who;
    EXPECT_EQ(w + " : fun inner\n" + w + " : fun middle\n" + w + " : fun outer\n" + w +
                  " : division by zero\n\nInterpreter : RUNTIME ERROR = Division by zero\n",
              out)
        << c.op << " " << c.divisor;
    TearDown();
    SetUp();
  }
}

// A nested run shows only its own frames.
int nat_rundiv(void* c) {
  Interp* t = ctx(c);
  Memory* m = t->mem();
  m->push(t->saved);
  int k = t->interp()->go();
  t->seen = k;
  if (k) return k;
  return 0;
}

TEST_P(InterpCalls, DivisionWalkStopsAtTheNestedRun) {
  Interp* t = this;
  t->saved = fun("divider", 0, 0, "int.b 1; int.b 0; div; ret");
  uint32_t nat = native("rundiv", 0, nat_rundiv);
  uint32_t f = fun("outer", 0, 0, "rglobv.b 0; exec; ret", {nat});
  uint32_t r;
  std::string out = sysout([&] { EXPECT_EQ(MTLERR_DIV, run(f, {}, &r)); });
  EXPECT_EQ(MTLERR_DIV, t->seen);
  EXPECT_EQ(0u, out.find("BCdiv : fun divider\nBCdiv : division by zero\n\nInterpreter : RUNTIME ERROR = Division by zero\n"))
      << out;
}

// -> pushes words until a push fails, and answers its code.
int nat_flood(void* c) {
  Memory* m = ctx(c)->mem();
  for (;;)
    if (int k = m->push(I(7))) return k;
}

// The stack's bound ends the run the same way whether a frame, a native's
// push or a nested run meets it: the stack's message once, the answer -1,
// the machine stopped and the status 1.
TEST_P(InterpCalls, StackBoundEndsTheRunWhicheverPushMeetsIt) {
  const char* cases[] = {"frames", "native", "nested run"};
  for (int c = 0; c < 3; c++) {
    Interp* t = this;
    m->stack.bound = 4096;
    // endless n = 1 + endless n: every level keeps a frame and a word.
    uint32_t r = ref("endless");
    uint32_t f = fun(r, 1, 1, "int.b 1; rloc.b 0; rglob.b 0; exec; add; ret", {PNTTOVAL(r)});
    if (c == 1) f = fun("flooder", 1, 1, "rglobv.b 0; exec; ret", {native("flood", 0, nat_flood)});
    if (c == 2) {
      t->saved = f;
      f = fun("runner", 1, 1, "rloc.b 0; rglobv.b 0; exec; ret", {native("reenter", 1, nat_reenter)});
    }
    uint32_t res;
    std::string out = sysout([&] { EXPECT_EQ(MTLERR_OM, run(f, {I(0)}, &res)) << cases[c]; });
    EXPECT_EQ(0u, out.find("Stack : out of Stack Memory\n")) << cases[c] << ": " << out;
    EXPECT_EQ(out.find("Stack :"), out.rfind("Stack :")) << cases[c] << ": " << out;
    EXPECT_EQ(4096, m->getstacktotal()) << cases[c];
    EXPECT_TRUE(m->stopped) << cases[c];
    EXPECT_EQ(1, m->exitstatus) << cases[c];
    TearDown();
    SetUp();
  }
}

TEST_P(InterpCalls, PacingCountsEveryInstructionAcrossNestedRuns) {
  Interp* t = this;
  t->saved = fun("inner", 1, 1, "rloc.b 0; ret");  // exec + rloc.b: 2
  uint32_t re = native("reenter", 1, nat_reenter);
  // exec, int.b, rglobv.b, exec (the native), ret: 4 counted
  uint32_t f = fun("outer", 0, 0, "int.b 3; rglobv.b 0; exec; ret", {re});
  m->pace = 1000;
  m->countdown = 1000;
  EXPECT_EQ(I(6), call(f));
  EXPECT_EQ(1000 - 4 - 2, m->countdown);
}

TEST_P(InterpCalls, PacingRunsACollectionStepWhenTheCountdownEnds) {
  uint32_t f = fun("f", 0, 0, "int.b 7; ret");
  m->fullGC();
  ASSERT_EQ(0, m->gcphase);
  m->pace = 50;
  m->countdown = 2;  // exec and int.b are counted, then the step comes before ret
  EXPECT_EQ(I(7), call(f));
  EXPECT_EQ(1, m->gcphase);
  EXPECT_EQ(50, m->countdown);
  // A countdown already at 0 steps before the first instruction.
  m->countdown = 0;
  EXPECT_EQ(I(7), call(f));
  EXPECT_EQ(50 - 2, m->countdown);
}

TEST_P(InterpCalls, GoOnAStoppedMachine) {
  m->stop();
  std::string out = sysout([&] {
    m->push(I(0));
    EXPECT_EQ(MTLERR_ABORT, in->go());
  });
  EXPECT_EQ("", out);
}

TEST_P(InterpCalls, NativeDepthSeesItsArguments) {
  uint32_t d = native("depth", 1, nat_depth);
  uint32_t f = fun("f", 0, 0, "int.b 1; rglobv.b 0; exec; ret", {d});
  int base = m->getstackused();
  // function slot, 5 frame words, pp word, then the argument
  EXPECT_EQ(I(base + 6 + 1), call(f));
}

}  // namespace

// ---- the inlined loop and the handler table behave the same ----

// What a run leaves behind that the two dispatches must agree on.
struct Snapshot {
  int answer;
  uint32_t result;
  int32_t countdown, pace, gcwork;
  int gcphase;
  uint32_t graylist;
  int stacksize, depth, seen;
  bool operator==(const Snapshot& o) const {
    return answer == o.answer && result == o.result && countdown == o.countdown && pace == o.pace &&
           gcwork == o.gcwork && gcphase == o.gcphase && graylist == o.graylist && stacksize == o.stacksize &&
           depth == o.depth && seen == o.seen;
  }
};

std::ostream& operator<<(std::ostream& os, const Snapshot& s) {
  return os << "answer " << s.answer << " result " << s.result << " countdown " << s.countdown << " pace " << s.pace
            << " work " << s.gcwork << " phase " << s.gcphase << " gray " << s.graylist << " stack " << s.stacksize
            << " depth " << s.depth << " seen " << s.seen;
}

// n -> n, adding up the stack's capacity at each call.
int nat_capacity(void* c) {
  Interp* t = ctx(c);
  t->seen += t->mem()->getstacktotal();
  return 0;
}

class InterpSame : public Interp {
 protected:
  // A fresh machine running fib 6 (calls through rglob.b and exec, which the
  // inlined loop joins) and a native through the same pair, after `filler`
  // words and with the given countdown.
  Snapshot trial(bool table, int filler, int countdown) {
    TearDown();
    SetUp();
    in->tabledispatch = table;
    uint32_t cap = native("capacity", 1, nat_capacity);
    uint32_t r = ref("fib");
    uint32_t f = fun(r, 1, 1,
                     "rloc.b 0; rglob.b 1; exec; int.b 2; lt; else rec; rloc.b 0; goto end;"
                     "rec: rloc.b 0; int.b 1; sub; rglob.b 0; exec; rloc.b 0; int.b 2; sub; rglob.b 0; exec; add;"
                     "end: ret",
                     {PNTTOVAL(r), TABGET(VALTOPNT(cap), FUN_REF)});
    m->fullGC();
    for (int i = 0; i < filler; i++) m->push(I(i));
    m->countdown = countdown;
    seen = 0;
    Snapshot s{};
    s.answer = run(f, {I(6)}, &s.result);
    s.countdown = m->countdown;
    s.pace = m->pace;
    s.gcwork = m->gcwork;
    s.gcphase = m->gcphase;
    s.graylist = m->graylist;
    s.stacksize = m->getstacktotal();
    s.depth = m->getstackused();
    s.seen = seen;
    return s;
  }
};
INSTANTIATE_TEST_SUITE_P(Once, InterpSame, ::testing::Values(false));

TEST_P(InterpSame, CollectorStepsAndStackGrowthFallOnTheSameInstructions) {
  for (int filler = 100; filler < 128; filler++) {
    for (int countdown = 0; countdown < 12; countdown++) {
      Snapshot a = trial(true, filler, countdown);
      Snapshot b = trial(false, filler, countdown);
      EXPECT_EQ(a, b) << "filler " << filler << " countdown " << countdown;
      EXPECT_EQ(I(8), a.result);
    }
  }
}
