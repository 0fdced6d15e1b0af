// Compile-time evaluation of var initialisers.
#include <cmath>

#include "compile_harness.h"

namespace {

using CompileInit = CompileTest;

// value is the word expected in v's REF_VAL slot, already encoded with INTTOVAL, F or NIL. type is
// the text typeof_ prints.
struct InitCase {
  const char* init;
  uint32_t value;  // value word
  const char* type;
};

class CompileInitValues : public CompileTest, public ::testing::WithParamInterface<InitCase> {};

// Only compilation runs here; the initialiser's word is read directly, with no call.
TEST_P(CompileInitValues, Evaluate) {
  const InitCase& c = GetParam();
  OK(std::string("var v = ") + c.init + ";;");
  EXPECT_EQ(c.value, TABGET(ref("v"), REF_VAL)) << c.init;
  EXPECT_EQ(c.type, typeof_("v")) << c.init;
}

// Encodes a float into its value word so that float rows compare bit for bit with the slot.
uint32_t F(float f) { return floatword(f); }

// "1 + 2 << 2" is 1+(2<<2) = 9, not (1+2)<<2 = 12. 65536*65536 = 2^32 wraps to 0. ftoi truncates
// toward zero (-2.7 gives -2) and gives 0 for infinity. -16777217 has no exact float and becomes
// -16777216.0. nil adds as 0 with type w0.
INSTANTIATE_TEST_SUITE_P(
    Table, CompileInitValues,
    ::testing::Values(
        InitCase{"1 + 2 * 3", INTTOVAL(7), "I"}, InitCase{"7 / -2", INTTOVAL(-3), "I"},
        InitCase{"-7 % 2", INTTOVAL(-1), "I"}, InitCase{"7 % -2", INTTOVAL(1), "I"},
        InitCase{"10 - 3 - 2", INTTOVAL(5), "I"}, InitCase{"- (3)", INTTOVAL(-3), "I"},
        InitCase{"~0", INTTOVAL(-1), "I"}, InitCase{"1 << 33", INTTOVAL(2), "I"},
        InitCase{"-8 >> 1", INTTOVAL(-4), "I"}, InitCase{"6 & 3 | 8 ^ 1", INTTOVAL(11), "I"},
        InitCase{"1 + 2 << 2", INTTOVAL(9), "I"}, InitCase{"536870912 + 536870912", INTTOVAL(-1073741824), "I"},
        InitCase{"65536 * 65536", INTTOVAL(0), "I"}, InitCase{"0x1F", INTTOVAL(31), "I"},
        InitCase{"'A'", INTTOVAL(65), "I"}, InitCase{"(((4)))", INTTOVAL(4), "I"},
        InitCase{"1.5 *. 2.0", F(3.0f), "F"}, InitCase{"-. (1.5)", F(-1.5f), "F"}, InitCase{"-2.5", F(-2.5f), "F"},
        InitCase{"1.0 /. 4.0 +. 1.0", F(1.25f), "F"}, InitCase{"ftoi -2.7", INTTOVAL(-2), "I"},
        InitCase{"ftoi 2.9", INTTOVAL(2), "I"}, InitCase{"ftoi (1.0 /. 0.0)", INTTOVAL(0), "I"},
        InitCase{"itof 3", F(3.0f), "F"}, InitCase{"itof -16777217", F(-16777216.0f), "F"},
        InitCase{"1.0 /. 0.0", F(INFINITY), "F"}, InitCase{"nil", NIL, "w0"}, InitCase{"nil + 2", INTTOVAL(2), "I"}));

// Float initialisers round as the instructions do: the same expression
// gives the same word at compile time and at run time, in the cases where
// rounding to a word matters (ties on both sides, double-rounded results,
// conversions).
TEST_F(CompileInit, FloatsRoundAsAtRunTime) {
  // Each expression is used twice, in var v<i> and in fun f<i>, so one compile checks both paths
  // for every row.
  const char* const exprs[] = {
      "8388607.0 +. 8388608.0", "3.0 *. 5592405.0", "1.0 /. 3.0",   "2.0 /. 3.0",    "0.1 +. 0.2",
      "1.0 -. 0.0000003",       "-. 16777215.",     "itof 16777215", "itof 33554437", "itof -8388609",
      "1.0000003",              "-1.0000003",       "16777215.0",
  };
  std::string src;
  for (size_t i = 0; i < sizeof exprs / sizeof exprs[0]; i++)
    src += "var v" + std::to_string(i) + " = " + exprs[i] + ";;\nfun f" + std::to_string(i) + " = " + exprs[i] + ";;\n";
  OK(src);
  for (size_t i = 0; i < sizeof exprs / sizeof exprs[0]; i++) {
    std::string k = std::to_string(i);
    uint32_t w = TABGET(ref(("v" + k).c_str()), REF_VAL);
    EXPECT_EQ(w, call(("f" + k).c_str())) << exprs[i];
    // Every float word, from either path, must also have bit 0 clear.
    EXPECT_EQ(0u, w & 1u) << exprs[i];
  }
  // The exact sum of row 0 is 16777215, yet the word holds 16777216.0. Likewise itof 33554437
  // yields 33554440.0.
  EXPECT_EQ(F(16777216.0f), TABGET(ref("v0"), REF_VAL));
  EXPECT_EQ(F(33554440.0f), TABGET(ref("v8"), REF_VAL));
}

// n is a three-slot tuple whose slot 2 is the two-element table {2 3}. {} types as tab u0, and []
// as an empty tuple. The source text x\ty reads back as "xty". An XML literal has type Xml.
TEST_F(CompileInit, CompositeValues) {
  OK("var m = 1 :: 2 :: nil;;\nvar n = [1 \"a\" {2 3}];;\nvar e = {};;\nvar t = [];;\nvar l = [nil 1];;\n"
     "var s = \"x\\ty\";;\nvar x = <a b=\"1\"/>;;");
  EXPECT_EQ("list I", typeof_("m"));
  uint32_t cell = VALTOPNT(TABGET(ref("m"), REF_VAL));
  EXPECT_EQ(INTTOVAL(1), TABGET(cell, 0));
  cell = VALTOPNT(TABGET(cell, 1));
  EXPECT_EQ(INTTOVAL(2), TABGET(cell, 0));
  EXPECT_EQ(NIL, TABGET(cell, 1));
  EXPECT_EQ("[I S tab I]", typeof_("n"));
  uint32_t n = VALTOPNT(TABGET(ref("n"), REF_VAL));
  ASSERT_EQ(3u, TABLEN(n));
  EXPECT_EQ("a", str(TABGET(n, 1)));
  uint32_t arr = VALTOPNT(TABGET(n, 2));
  ASSERT_EQ(2u, TABLEN(arr));
  EXPECT_EQ(INTTOVAL(3), TABGET(arr, 1));
  EXPECT_EQ("tab u0", typeof_("e"));
  EXPECT_EQ(0u, TABLEN(VALTOPNT(TABGET(ref("e"), REF_VAL))));
  EXPECT_EQ("[]", typeof_("t"));
  EXPECT_EQ("[w0 I]", typeof_("l"));
  EXPECT_EQ("xty", str(TABGET(ref("s"), REF_VAL)));
  EXPECT_EQ("Xml", typeof_("x"));
}

TEST_F(CompileInit, VariablesAreReadAndFixedByTheirUses) {
  OK("var x = nil;;\nvar e = {};;\nvar k = 40;;\n"
     "fun f = x + 1;;\nfun g = set e = {1 2}; k + 2;;");
  EXPECT_EQ("I", typeof_("x"));
  EXPECT_EQ(42, calli("g"));
  EXPECT_EQ("tab I", typeof_("e"));
  EXPECT_EQ(MTLERR_TYPE, compile("var x = nil;; fun f = x + 1;; fun g = x +. 1.0;;"));
}

struct InitError {
  const char* source;
  int code;
  const char* message;
};

class CompileInitErrors : public CompileTest, public ::testing::WithParamInterface<InitError> {};

TEST_P(CompileInitErrors, Fail) {
  EXPECT_EQ(GetParam().code, compile(GetParam().source)) << GetParam().source;
  EXPECT_NE(std::string::npos, out.find(GetParam().message)) << GetParam().source << "\n" << out;
}

// Division or modulo by zero, with nil counting as a zero divisor, fails with -3 and names the
// var. An initialiser may not name an undeclared x or a function: both are reported as unexpected
// terms.
INSTANTIATE_TEST_SUITE_P(
    Table, CompileInitErrors,
    ::testing::Values(InitError{"var d = 1 / 0;;", -3, "Compiler : division by zero\nCompiler : error compiling var 'd'\n"},
                      InitError{"var e = 1 % 0;;", -3, "Compiler : division by zero\n"},
                      InitError{"var e = 1 / nil;;", -3, "Compiler : division by zero\n"},
                      InitError{"var g = 1 + 2.0;;", -7, "Compiler : F cannot be unified with I\n"},
                      InitError{"var g = ftoi 2;;", -7, "Compiler : I cannot be unified with F\n"},
                      InitError{"var g = itof 2.0;;", -7, "Compiler : F cannot be unified with I\n"},
                      InitError{"var g = {1 2.0};;", -7, "does not match with"},
                      InitError{"var g = 1 :: \"s\" :: nil;;", -7, "does not match with"},
                      InitError{"var o = x;;", -6, "Compiler : unexpected term 'x'\n"},
                      InitError{"fun f = 1;; var o = f;;", -6, "Compiler : unexpected term 'f'\n"},
                      InitError{"var o = 1 +;;", -6, "Compiler : unexpected term ';;'\n"},
                      InitError{"var o =", -6, "Compiler : term expected (found EOF)\n"},
                      InitError{"var o = -", -6, "Compiler : term expected (found EOF)\n"},
                      InitError{"var o = [1", -6, "Compiler : ']' expected (found EOF)\n"},
                      InitError{"var o = {1", -6, "Compiler : '}' expected (found EOF)\n"},
                      InitError{"var o = '", -6, "Compiler : 'char expected (found EOF)\n"},
                      InitError{"var o = (1;;", -6, "Parser : ')' expected (found ';;')\n"},
                      InitError{"var o = 1 2;;", -6, "Parser : ';;' expected (found '2')\n"}));

}  // namespace
