// Control terms, local patterns, frame slots and tail positions.
#include "compile_harness.h"

namespace {

using CompileControl = CompileTest;

// One expression and the exact value word it must evaluate to.
struct ValueCase {
  const char* body;
  uint32_t value;  // a value word
};

class CompileControlValues : public CompileTest, public ::testing::WithParamInterface<ValueCase> {};

// Each body is evaluated with T = A | B I | C [I I] declared first, so the match cases can use its
// constructors. Whole words are compared, so NIL and INTTOVAL(0) count as different.
TEST_P(CompileControlValues, Evaluate) {
  EXPECT_EQ(GetParam().value, eval(GetParam().body, "type T = A | B I | C [I I];;")) << GetParam().body;
}

// The table shows that 0 is the false condition and nil counts as true. A loop gives its last body
// value, or nil if the body never runs: "for i = 0; i < 3; i + 2" stops after 2 because 4 fails. A
// list pattern on nil binds nil, and a match that no arm fits gives nil.
INSTANTIATE_TEST_SUITE_P(
    Table, CompileControlValues,
    ::testing::Values(
        ValueCase{"if 0 then 1 else 2", INTTOVAL(2)}, ValueCase{"if nil then 1 else 2", INTTOVAL(1)},
        ValueCase{"if 0 then 1", NIL}, ValueCase{"if 3 then 1", INTTOVAL(1)},
        ValueCase{"if 1 then if 0 then 1 else 2 else 3", INTTOVAL(2)}, ValueCase{"while 0 do hd nil", NIL},
        ValueCase{"let 0 -> i in while i < 5 do set i = i + 1", INTTOVAL(5)},
        ValueCase{"for i = 0; i < 3 do i", INTTOVAL(2)}, ValueCase{"for i = 0; i < 3; i + 2 do i", INTTOVAL(2)},
        ValueCase{"for i = 0; i < 0 do i", NIL}, ValueCase{"for i = 5; i < 3; i + 1 do i", NIL},
        ValueCase{"let 0 -> s in (for i = 1; i <= 10 do set s = s + i; s)", INTTOVAL(55)},
        ValueCase{"let [1 2 3] -> [a _ c] in a + c", INTTOVAL(4)},
        ValueCase{"let [[1 2] 3] -> [[a b] c] in a * 100 + b * 10 + c", INTTOVAL(123)},
        ValueCase{"let 1 :: 2 :: 3 :: nil -> (h :: t) in h", INTTOVAL(1)},
        ValueCase{"let nil -> (h :: t) in h", NIL},
        ValueCase{"let 1 :: 2 :: 3 :: nil -> (a :: b :: _) in b", INTTOVAL(2)},
        ValueCase{"let 1 :: 2 :: 3 :: nil -> (_ :: _ :: c :: _) in c", INTTOVAL(3)},
        ValueCase{"let 1 :: 2 :: 3 :: nil -> (_ :: t) in listlen t", INTTOVAL(2)},
        ValueCase{"let 1 :: 2 :: nil -> (x) in listlen x", INTTOVAL(2)},
        ValueCase{"let [1 2] :: nil -> ([a b] :: _) in b", INTTOVAL(2)},
        ValueCase{"let 7 -> _ in 8", INTTOVAL(8)}, ValueCase{"let 1 -> x in let x + 1 -> x in x", INTTOVAL(2)},
        ValueCase{"match A with (A -> 1) | (B n -> n)", INTTOVAL(1)},
        ValueCase{"match B 5 with (A -> 1) | (B n -> n)", INTTOVAL(5)},
        ValueCase{"match C [2 3] with (A -> 1) | (C [x y] -> x * y)", INTTOVAL(6)},
        ValueCase{"match C [2 3] with (A -> 1) | (B n -> n)", NIL},
        ValueCase{"match B 1 with (A -> 1) | (_ -> 9)", INTTOVAL(9)},
        ValueCase{"match nil with (A -> 1) | (B n -> n)", NIL},
        ValueCase{"match nil with (A -> 1) | (_ -> 9)", INTTOVAL(9)},
        ValueCase{"match A with (_ -> 1) | 2", INTTOVAL(3)},  // the "|" after a default is an or
        ValueCase{"match B 4 with (B n -> set n = n + 1; n * 2)", INTTOVAL(10)}));

// Both branches meet at L2. Without else, the false branch pushes nil, and g's result still types
// as I.
TEST_F(CompileControl, IfLayout) {
  OK("fun f a = if a then 1 else 2;;\nfun g a = if a then 1;;");
  EXPECT_EQ(nydasm("rloc.b 0; else L1; int.b 1; goto L2; L1: int.b 2; L2: ret"), code("f"));
  EXPECT_EQ(nydasm("rloc.b 0; else L1; int.b 1; goto L2; L1: nil; L2: ret"), code("g"));
  EXPECT_EQ("fun [I] I", typeof_("g"));
}

TEST_F(CompileControl, LoopLayouts) {
  OK("fun w a = while a do a;;\n"
     "fun f a = for i = 0; i < a do i;;\n"
     "fun s a = for i = 0; i < a; i + 2 do i;;");
  // The nil pushed first is the value when the body never runs. Each pass drops the previous value
  // before the body pushes the next, so the result is the last body value.
  EXPECT_EQ(nydasm("nil; L0: rloc.b 0; else L1; drop; rloc.b 0; goto L0; L1: ret"), code("w"));
  // The counter i lives in slot 1, after the argument a. With no step, an integer increment of 1
  // is placed inline right after the body.
  EXPECT_EQ(nydasm("int.b 0; sloc.b 1; nil; L0: rloc.b 1; rloc.b 0; lt; else L1; drop; rloc.b 1;"
                   "rloc.b 1; int.b 1; add; sloc.b 1; goto L0; L1: ret"),
            code("f"));
  // With a step, the step code sits at L2 ahead of the body at L3. The order is condition, goto
  // L3, body, goto L2, step, goto L0.
  EXPECT_EQ(nydasm("int.b 0; sloc.b 1; nil; L0: rloc.b 1; rloc.b 0; lt; else L1; goto L3;"
                   "L2: rloc.b 1; int.b 2; add; sloc.b 1; goto L0;"
                   "L3: drop; rloc.b 1; goto L2; L1: ret"),
            code("s"));
  // Slot 0 holds a and slot 1 holds the counter i.
  EXPECT_EQ(2, framesize("f"));
}

TEST_F(CompileControl, ForCounterWithoutStepMustBeAnInt) {
  // The implied increment is the integer add seen in LoopLayouts, so a float counter needs an
  // explicit step. With step 0.5 the loop gives 0.5, the last i below 1.0.
  EXPECT_EQ(MTLERR_TYPE, compile("fun f = for i = 0.0; i <. 1.0 do 0;;"));
  EXPECT_EQ(0.5f, wordfloat(eval("for i = 0.0; i <. 1.0; i +. 0.5 do i")));
}

TEST_F(CompileControl, LetAndPatternLayouts) {
  OK("fun t a = let a -> [x _ z] in x;;\n"
     "fun l a = let a -> (h :: t) in h;;\n"
     "fun r a = let a -> (x) in x;;");
  // The tuple is duplicated once per named field. `_` at index 1 gets no fetch, and the final drop
  // removes the tuple. x goes to slot 1 and z to slot 2.
  EXPECT_EQ(nydasm("rloc.b 0; dup; fetch.b 0; sloc.b 1; dup; fetch.b 2; sloc.b 2; drop; rloc.b 1; ret"), code("t"));
  // h is read with first and t with fetch.b 1, field 1 of the list cell; no drop follows.
  EXPECT_EQ(nydasm("rloc.b 0; first; sloc.b 1; fetch.b 1; sloc.b 2; rloc.b 1; ret"), code("l"));
  // A bare (x) binds the whole list to slot 1.
  EXPECT_EQ(nydasm("rloc.b 0; sloc.b 1; rloc.b 1; ret"), code("r"));
  EXPECT_EQ("fun [[u0 u1 u2]] u0", typeof_("t"));
  EXPECT_EQ("fun [list u0] u0", typeof_("l"));
  EXPECT_EQ("fun [list u0] list u0", typeof_("r"));
}

TEST_F(CompileControl, MatchLayout) {
  OK("type T = A | B I;;\nfun f t = match t with (A -> 1) | (B n -> n);;\nfun d t = match t with (A -> 1) | (_ -> 2);;");
  // Each arm compares the constructor number read with first against its own index (A is 0, B is
  // 1). On a fit, B's argument is fetched from field 1 into slot 1. When the last arm fails, the
  // value is dropped and nil pushed.
  EXPECT_EQ(nydasm("rloc.b 0; first; int.b 0; eq; else N1; drop; int.b 1; goto E;"
                   "N1: first; int.b 1; eq; else N2; fetch.b 1; sloc.b 1; rloc.b 1; goto E;"
                   "N2: drop; nil; E: ret"),
            code("f"));
  // With a default arm, the fall-through drops the value and runs the default body instead of
  // pushing nil.
  EXPECT_EQ(nydasm("rloc.b 0; first; int.b 0; eq; else N1; drop; int.b 1; goto E; N1: drop; int.b 2; E: ret"),
            code("d"));
  EXPECT_EQ(2, framesize("f"));
  EXPECT_EQ("fun [T] I", typeof_("f"));
}

TEST_F(CompileControl, SiblingScopesReuseFrameSlots) {
  OK("fun f a = [let 1 -> x in x  let [2 3] -> [y z] in y + z  let 4 -> w in w];;\n"
     "fun g a = let 1 -> x in let 2 -> y in let 3 -> z in x + y + z;;");
  // In f the sibling lets reuse slots 1 and 2 after a in slot 0. g nests x, y and z into slots 1
  // to 3.
  EXPECT_EQ(3, framesize("f"));  // the deepest, not the sum
  EXPECT_EQ(4, framesize("g"));
  std::string f = code("f");
  // f's first six bytes bind x to slot 1 and read it back.
  EXPECT_EQ(nydasm("int.b 1; sloc.b 1; rloc.b 1"), f.substr(0, 6));
  // No sibling scope ever reaches slot 3.
  EXPECT_EQ(std::string::npos, f.find(nydasm("sloc.b 3")));
  uint32_t t = VALTOPNT(call("f", {NIL}));
  EXPECT_EQ(INTTOVAL(1), TABGET(t, 0));
  EXPECT_EQ(INTTOVAL(5), TABGET(t, 1));
  EXPECT_EQ(INTTOVAL(4), TABGET(t, 2));
  EXPECT_EQ(6, calli("g", {0}));
}

TEST_F(CompileControl, TailCallsRunInConstantStack) {
  OK("fun loop n a = if n == 0 then a else loop (n - 1) (a + 1);;\n"
     "type T = Go I | Stop;;\n"
     "fun viaMatch t = match t with (Stop -> 0) | (Go n -> if n == 0 then viaMatch Stop else viaMatch Go (n - 1));;\n"
     "fun viaLet n = let n - 1 -> k in if k < 0 then 7 else viaLet k;;\n"
     "fun viaSeq n = 0; if n == 0 then 1 else viaSeq (n - 1);;");
  // A million passes; fewer in the heap stress mode, where every step of
  // the collector is a full collection (the stack would still grow by
  // 8 words per pass without tail calls).
  const int passes = m->stressmode() ? 20000 : 1000000;
  int before = m->getstacktotal();
  EXPECT_EQ(passes, calli("loop", {passes, 0}));
  uint32_t r;
  // Builds `Go passes` by hand: a two-slot tuple holding constructor number 0, since Go is T's
  // first constructor, and its argument.
  ASSERT_EQ(0, m->pushmallocClear(2));
  uint32_t go = VALTOPNT(m->get(0));
  TABSETRAW(go, 0, INTTOVAL(0));
  TABSETRAW(go, 1, INTTOVAL(passes));
  ASSERT_EQ(0, run("viaMatch", {m->get(0)}, &r));
  m->drop(1);
  EXPECT_EQ(INTTOVAL(0), r);
  EXPECT_EQ(7, calli("viaLet", {passes}));
  EXPECT_EQ(1, calli("viaSeq", {passes}));
  // The stack's total may not grow past its starting size or 1024 words, whichever is larger.
  // Loops that kept a frame per pass would grow it far beyond that.
  EXPECT_LE(m->getstacktotal(), before < 1024 ? 1024 : before);
}

TEST_F(CompileControl, NonTailCallSavesItsFrame) {
  OK("fun depth n = if n == 0 then 0 else 1 + depth (n - 1);;");
  // The add after the recursive call keeps every level's frame alive, and 10000 nested levels must
  // still return.
  EXPECT_EQ(10000, calli("depth", {10000}));
}

// A source, the code compile must return (-6 for syntax, -7 for type errors in the table), and a
// fragment of the printed message.
struct ErrorCase {
  const char* source;
  int code;
  const char* message;
};

class CompileControlErrors : public CompileTest, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(CompileControlErrors, Fail) {
  EXPECT_EQ(GetParam().code, compile(std::string("type T = A | B I;;\n") + GetParam().source))
      << GetParam().source;
  EXPECT_NE(std::string::npos, out.find(GetParam().message)) << GetParam().source << "\n" << out;
}

// The "Parser :" or "Compiler :" prefix is part of each expected message. A source cut off
// mid-term reports "(found EOF)".
INSTANTIATE_TEST_SUITE_P(
    Table, CompileControlErrors,
    ::testing::Values(
        ErrorCase{"fun f = let [1 2 3] -> [a b] in a;;", -7, "does not match with"},
        ErrorCase{"fun f = if 1 then 2 else \"s\";;", -7, "Compiler : S cannot be unified with I\n"},
        ErrorCase{"fun f = if \"s\" then 1;;", -7, "Compiler : S cannot be unified with I\n"},
        ErrorCase{"fun f = if 1 2;;", -6, "Parser : 'then' expected (found '2')\n"},
        ErrorCase{"fun f = while 1 1;;", -6, "Parser : 'do' expected (found '1')\n"},
        ErrorCase{"fun f = for;;", -6, "Compiler : label expected (found ';;')\n"},
        ErrorCase{"fun f = for", -6, "Compiler : label expected (found EOF)\n"},
        ErrorCase{"fun f = for i = 0; i < 1", -6, "Compiler : 'do' expected (found EOF)\n"},
        ErrorCase{"fun f = for i 0;;", -6, "Parser : '=' expected (found '0')\n"},
        ErrorCase{"fun f = let 1 x in x;;", -6, "Parser : '->' expected (found 'x')\n"},
        ErrorCase{"fun f = let 1 -> x x;;", -6, "Parser : 'in' expected (found 'x')\n"},
        ErrorCase{"fun f = let 1 -> 2 in 3;;", -6, "Compiler : unexpected term '2'\n"},
        ErrorCase{"fun f = let 1 ->", -6, "Compiler : term expected (found EOF)\n"},
        ErrorCase{"fun f = let [1] -> [a", -6, "Compiler : ']' expected (found EOF)\n"},
        ErrorCase{"fun f = let nil -> (a b) in a;;", -6, "Compiler : '::' expected (found 'b')\n"},
        ErrorCase{"fun f = let nil -> (a ::", -6, "Compiler : term expected (found EOF)\n"},
        ErrorCase{"fun f = let nil -> (a", -6, "Compiler : '::' expected (found EOF)\n"},
        ErrorCase{"fun f = match A with A -> 1;;", -6, "Parser : '(' expected (found 'A')\n"},
        ErrorCase{"fun f = match A with (", -6, "Compiler : constructor expected (found EOF)\n"},
        ErrorCase{"fun f = match A with (x -> 1);;", -6, "Compiler : constructor expected (found 'x')\n"},
        ErrorCase{"fun f = match A with (A -> 1) | (B n -> \"s\");;", -7, "Compiler : S cannot be unified with I\n"},
        ErrorCase{"type U = X;; fun f = match A with (X -> 1);;", -7, "Compiler : U cannot be unified with T\n"},
        ErrorCase{"fun f = match 3 with (A -> 1);;", -7, "Compiler : T cannot be unified with I\n"}));

}  // namespace
