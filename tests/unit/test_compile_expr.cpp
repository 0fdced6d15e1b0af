// Expression levels: precedence, associativity, typing and the code emitted.
#include "compile_harness.h"

namespace {

using CompileExpr = CompileTest;

// One expression and the integer it should evaluate to; body is the whole source handed to evali,
// with no surrounding declaration.
struct IntCase {
  const char* body;
  int32_t value;
};

class CompileExprValues : public CompileTest, public ::testing::WithParamInterface<IntCase> {};

// The body is streamed into the failure message so that a failing row names its own source text.
TEST_P(CompileExprValues, Evaluate) { EXPECT_EQ(GetParam().value, evali(GetParam().body)) << GetParam().body; }

// Worked cases: "10 - 3 - 2" is 5 only if minus groups left, since (10-3)-2 = 5 while 10-(3-2) =
// 9. "1 << 2 + 1" is 5 because (1<<2)+1 = 5, whereas 1<<3 would be 8. "! 1 == 2" is !(1==2) = 1.
// "3 < 2 < 1" is (3<2)<1 = 0<1 = 1. Division truncates toward zero and the remainder takes the
// dividend's sign. "1 << 33" gives 2. 2^29+2^29 wraps to -2^30.
INSTANTIATE_TEST_SUITE_P(
    PrecedenceAndAssociativity, CompileExprValues,
    ::testing::Values(IntCase{"1 + 2 * 3 & 1", 3},  // 1 + (2 * (3 & 1))
                      IntCase{"10 - 3 - 2", 5}, IntCase{"100 / 10 / 5", 2}, IntCase{"2 * 3 + 4", 10},
                      IntCase{"1 << 2 + 1", 5}, IntCase{"2 * 1 << 3", 16}, IntCase{"6 - 2 * 3 - 1", -1},
                      IntCase{"! 1 == 2", 1}, IntCase{"!0", 1}, IntCase{"!!7", 1}, IntCase{"1 < 2 < 3", 1},
                      IntCase{"3 < 2 < 1", 1}, IntCase{"2 > 1 == 1", 1}, IntCase{"1 <= 1", 1}, IntCase{"1 >= 2", 0},
                      IntCase{"1 != 2", 1}, IntCase{"7 % 3", 1}, IntCase{"-7 / 2", -3}, IntCase{"-7 % 2", -1},
                      IntCase{"7 % -2", 1}, IntCase{"5 ^ 3", 6}, IntCase{"5 | 2", 7}, IntCase{"-8 >> 1", -4},
                      IntCase{"1 << 33", 2}, IntCase{"~0", -1}, IntCase{"- (3)", -3}, IntCase{"5 - - 3", 8},
                      IntCase{"5 - -3", 8}, IntCase{"- - 4", 4}, IntCase{"536870912 + 536870912", -1073741824},
                      IntCase{"0x10 + 0xff", 271}, IntCase{"'a'", 97}, IntCase{"'''", 39}, IntCase{"1; 2; 3", 3},
                      IntCase{"(1; 2) + 3", 5}));

// && yields its first operand when that is 0 and otherwise its second; || yields its first operand
// when non-zero and otherwise its second. So "1 && 0 || 5" is (1&&0)||5 = 0||5 = 5. The last three
// rows show that float comparisons work as if-conditions.
INSTANTIATE_TEST_SUITE_P(
    ShortCircuit, CompileExprValues,
    ::testing::Values(IntCase{"0 && 5", 0}, IntCase{"3 && 5", 5}, IntCase{"0 || 7", 7}, IntCase{"3 || 7", 3},
                      IntCase{"nil && 5", 5},  // nil is true for &&
                      IntCase{"nil || 5", 5},  // and false for ||
                      IntCase{"1 && 0 || 5", 5}, IntCase{"0 || 0 && 4", 0}, IntCase{"!nil", 1},
                      IntCase{"2.0 <. 3.0 == 1", 0}, IntCase{"if 2.0 <. 3.0 then 1 else 2", 1},
                      IntCase{"if 3.0 <. 2.0 then 1 else 2", 2}, IntCase{"if 1.5 =. 1.5 then 1 else 2", 1}));

// hit counts its calls and returns its argument. The tuple's five slots run left to right: 0&&…
// and 1||… skip hit, while 1&&hit 2 gives 2 and 0||hit 3 gives 3. So hits ends at 2.
TEST_F(CompileExpr, ShortCircuitSkipsTheSecondOperand) {
  OK("var hits = 0;;\nfun hit x = set hits = hits + 1; x;;\n"
     "fun main = [0 && hit 1   1 || hit 1   1 && hit 2   0 || hit 3   hits];;");
  // main returns a tuple. VALTOPNT turns its value word into a table and TABGET reads slot k,
  // compared with INTTOVAL-encoded ints.
  uint32_t t = VALTOPNT(call("main"));
  EXPECT_EQ(INTTOVAL(0), TABGET(t, 0));
  EXPECT_EQ(INTTOVAL(1), TABGET(t, 1));
  EXPECT_EQ(INTTOVAL(2), TABGET(t, 2));
  EXPECT_EQ(INTTOVAL(3), TABGET(t, 3));
  // hits is read after the four operands, so 2 counts only the two calls that actually ran.
  EXPECT_EQ(INTTOVAL(2), TABGET(t, 4));
}

// Float operators carry a dot, and wordfloat decodes the result word. "-2.5" is a negative literal
// while "-. 1.5" applies the negation operator. "12." shows that a trailing dot needs no digits.
// "2.0 -. 1.0 -. 0.5" is 0.5 only if the groups form from the left, as (2-1)-0.5; grouping from
// the right would give 1.5.
TEST_F(CompileExpr, Floats) {
  EXPECT_EQ(3.0f, wordfloat(eval("1.5 *. 2.0")));
  EXPECT_EQ(-1.5f, wordfloat(eval("-. 1.5")));
  EXPECT_EQ(-2.5f, wordfloat(eval("-2.5")));
  EXPECT_EQ(0.25f, wordfloat(eval("1.0 /. 4.0")));
  EXPECT_EQ(0.5f, wordfloat(eval("2.0 -. 1.0 -. 0.5")));
  EXPECT_EQ(12.0f, wordfloat(eval("12.")));
}

// Compiles "fun f a b = <body>;;" and compares its code.
struct CodeCase {
  // Spliced after "fun f a b = "; inside it a is local 0 and b is local 1, as the rloc.b operands
  // show.
  const char* body;
  // Assembly text that nydasm turns into the code expected from code("f"); L names the single jump
  // target.
  const char* code;
};

class CompileExprCode : public CompileTest, public ::testing::WithParamInterface<CodeCase> {};

TEST_P(CompileExprCode, Emits) {
  OK(std::string("fun f a b = ") + GetParam().body + ";;");
  EXPECT_EQ(nydasm(GetParam().code), code("f")) << GetParam().body;
}

// "255" fits int.b but "256" and "0x100" need int. "a - -1" takes -1 as one literal, while "a - -
// b" emits neg. In "a && b", dup keeps a copy of a to stand as the result on the jump to L, and
// drop discards it on the path that evaluates b. For ||, non inverts the copy so the jump is taken
// when a is non-zero. A list pushes every element and nil first, then runs one deftab.b 2 per
// cell. =. emits the same eq as integer equality.
INSTANTIATE_TEST_SUITE_P(
    Table, CompileExprCode,
    ::testing::Values(
        CodeCase{"1 + 2", "int.b 1; int.b 2; add; ret"},  // no folding
        CodeCase{"a - -1", "rloc.b 0; int -1; sub; ret"}, CodeCase{"a - - b", "rloc.b 0; rloc.b 1; neg; sub; ret"},
        CodeCase{"-0", "int 0; ret"}, CodeCase{"255", "int.b 255; ret"}, CodeCase{"256", "int 256; ret"},
        CodeCase{"0x100", "int 256; ret"}, CodeCase{"a && b", "rloc.b 0; dup; else L; drop; rloc.b 1; L: ret"},
        CodeCase{"a || b", "rloc.b 0; dup; non; else L; drop; rloc.b 1; L: ret"},
        CodeCase{"!a", "rloc.b 0; non; ret"}, CodeCase{"~a", "rloc.b 0; not; ret"},
        CodeCase{"1 :: 2 :: nil", "int.b 1; int.b 2; nil; deftab.b 2; deftab.b 2; ret"},
        CodeCase{"a; b", "rloc.b 0; drop; rloc.b 1; ret"}, CodeCase{"1.5", "float 1.5; ret"},
        CodeCase{"-1.5", "float -1.5; ret"}, CodeCase{"-. a", "rloc.b 0; negf; ret"},
        CodeCase{"a <. 1.0", "rloc.b 0; float 1.0; ltf; ret"}, CodeCase{"a =. b", "rloc.b 0; rloc.b 1; eq; ret"},
        CodeCase{"a % b * 2", "rloc.b 0; rloc.b 1; mod; int.b 2; mul; ret"}));

// typeof_ prints the inferred type. == ties both operands to one type, u0, of any kind. A sequence
// takes the type of its last expression, so s returns b's u1. nil alone leaves the result
// unconstrained as u0.
TEST_F(CompileExpr, Types) {
  OK("fun l = 1 :: 2 :: nil;;\n"
     "fun e = nil;;\n"
     "fun cmp a b = a == b;;\n"
     "fun fl a = a <. 1.0;;\n"
     "fun s a b = a; b;;");
  EXPECT_EQ("fun [] list I", typeof_("l"));
  EXPECT_EQ("fun [] u0", typeof_("e"));
  EXPECT_EQ("fun [u0 u0] I", typeof_("cmp"));
  EXPECT_EQ("fun [F] I", typeof_("fl"));
  EXPECT_EQ("fun [u0 u1] u1", typeof_("s"));
}

// Each list cell is a two-slot table, with the head in slot 0 and the tail in slot 1. The last
// tail is NIL.
TEST_F(CompileExpr, ListConstructionBuildsCells) {
  uint32_t l = eval("1 :: 2 :: nil");
  ASSERT_NE(NIL, l);
  uint32_t cell = VALTOPNT(l);
  ASSERT_EQ(2u, TABLEN(cell));
  EXPECT_EQ(INTTOVAL(1), TABGET(cell, 0));
  cell = VALTOPNT(TABGET(cell, 1));
  EXPECT_EQ(INTTOVAL(2), TABGET(cell, 0));
  EXPECT_EQ(NIL, TABGET(cell, 1));
}

// The literal is built as text, so the whole list is one expression of n cells. n is smaller in
// stress mode, and listlen must count every cell.
TEST_F(CompileExpr, LongListLiteralNeedsNoNesting) {
  std::string body;
  const int n = m->stressmode() ? 1000 : 5000;
  for (int i = 0; i < n; i++) body += std::to_string(i) + " :: ";
  body += "nil";
  OK("fun main = listlen " + body + ";;");
  EXPECT_EQ(n, calli("main"));
}

// Literals at and past both ends of the int range, in a function body and
// in a var initialiser (evaluated by the compiler): a decimal literal that
// does not fit, its minus sign counted, fails with its text; hexadecimal
// literals keep their low bits.
struct LiteralCase {
  const char* text;
  const char* refused;  // the literal named in the message, or nullptr
  // Expected integer when the literal is accepted; ignored when refused is set.
  int32_t value;
  const char* why = "integer literal out of range";  // the message before the literal
};

class CompileIntLiterals : public CompileTest, public ::testing::WithParamInterface<LiteralCase> {};

TEST_P(CompileIntLiterals, InBodiesAndInitialisers) {
  const LiteralCase& c = GetParam();
  for (const char* form : {"fun main = ", "var v = "}) {
    std::string source = std::string(form) + c.text + ";;";
    if (!c.refused) {
      OK(source);
      // form[0] tells "fun main = " apart from "var v = ".
      uint32_t w = form[0] == 'f' ? call("main") : TABGET(ref("v"), REF_VAL);
      EXPECT_EQ(INTTOVAL(c.value), w) << source;
      continue;
    }
    EXPECT_EQ(MTLERR_SN, compile(source)) << source;
    std::string message = std::string("Compiler : ") + c.why + " '" + c.refused + "'\n";
    EXPECT_NE(std::string::npos, out.find(message)) << source << "\n" << out;
    EXPECT_NE(std::string::npos, out.find(">line 1 :\n")) << source << "\n" << out;
  }
}

// The decimal range is -1073741824..1073741823. 1073741824 is refused alone, but a minus touching
// it, or "- " before it, makes it the minimum. Leading zeros stay decimal, so "01073741824" is
// still refused. Hex keeps the low bits: 0x40000000 reads as -1073741824, 0x7FFFFFFF and
// 0xFFFFFFFF as -1, and 0x100000000 as 0. "5 - -1073741824" = 1073741829 wraps to 1073741829 -
// 2^31 = -1073741819. In "5-1" the minus follows a digit, so it subtracts.
INSTANTIATE_TEST_SUITE_P(
    Table, CompileIntLiterals,
    ::testing::Values(LiteralCase{"1073741823", nullptr, 1073741823}, LiteralCase{"1073741824", "1073741824", 0},
                      LiteralCase{"-1073741824", nullptr, -1073741824},
                      LiteralCase{"- 1073741824", nullptr, -1073741824},
                      LiteralCase{"-1073741825", "-1073741825", 0}, LiteralCase{"2147483648", "2147483648", 0},
                      LiteralCase{"-2147483648", "-2147483648", 0}, LiteralCase{"3000000000", "3000000000", 0},
                      LiteralCase{"4294967296", "4294967296", 0},
                      LiteralCase{"99999999999999999999999999", "99999999999999999999999999", 0},
                      LiteralCase{"0001073741823", nullptr, 1073741823},
                      LiteralCase{"-0001073741824", nullptr, -1073741824},
                      LiteralCase{"01073741824", "01073741824", 0}, LiteralCase{"-0", nullptr, 0},
                      LiteralCase{"0x3fffffff", nullptr, 1073741823}, LiteralCase{"0x40000000", nullptr, -1073741824},
                      LiteralCase{"0x7FFFFFFF", nullptr, -1}, LiteralCase{"0xFFFFFFFF", nullptr, -1},
                      LiteralCase{"0x100000000", nullptr, 0},
                      // "0x" needs a digit after it, and the prefix is lower case.
                      LiteralCase{"0x", "0x", 0, "unexpected term"}, LiteralCase{"0x-1", "0x", 0, "unexpected term"},
                      LiteralCase{"0x 1", "0x", 0, "unexpected term"}, LiteralCase{"0xg", "0xg", 0, "unexpected term"},
                      LiteralCase{"0x1g", "0x1g", 0, "unexpected term"}, LiteralCase{"0X10", "0X10", 0, "unexpected term"},
                      LiteralCase{"0x0", nullptr, 0}, LiteralCase{"0xf", nullptr, 15},
                      // Only a minus right before the digits belongs to the literal.
                      LiteralCase{"- (1073741824)", "1073741824", 0}, LiteralCase{"5 - 1073741824", "1073741824", 0},
                      LiteralCase{"5 - -1073741824", nullptr, -1073741819}, LiteralCase{"5-1", nullptr, 4},
                      LiteralCase{"[1 {2 3000000000}]", "3000000000", 0}));

// code is compile's return value; message only has to occur somewhere in the output.
struct ErrorCase {
  const char* source;
  int code;
  const char* message;
};

class CompileExprErrors : public CompileTest, public ::testing::WithParamInterface<ErrorCase> {};

// out holds what the compiler printed, so a message that is a substring is enough to pass.
TEST_P(CompileExprErrors, Fail) {
  EXPECT_EQ(GetParam().code, compile(GetParam().source)) << GetParam().source;
  EXPECT_NE(std::string::npos, out.find(GetParam().message)) << GetParam().source << "\n" << out;
}

// Type mismatches return -7 and syntax errors -6. "1 < 2.0" shows that < takes only ints. "12ab"
// is refused as one whole token. The parser reads "1.5" and then stops at the second dot. A lone '
// is refused differently at EOF and before ";;".
INSTANTIATE_TEST_SUITE_P(
    Table, CompileExprErrors,
    ::testing::Values(ErrorCase{"fun f = 1 < 2.0;;", -7, "Compiler : F cannot be unified with I\n"},
                      ErrorCase{"fun f = 1 :: \"a\" :: nil;;", -7, "does not match with"},
                      ErrorCase{"fun f = 1 + 2.0;;", -7, "Compiler : F cannot be unified with I\n"},
                      ErrorCase{"fun f = 1.0 +. 1;;", -7, "Compiler : I cannot be unified with F\n"},
                      ErrorCase{"fun f = \"a\" == 1;;", -7, "Compiler : I cannot be unified with S\n"},
                      ErrorCase{"fun f = !\"a\";;", -7, "Compiler : S cannot be unified with I\n"},
                      ErrorCase{"fun f = 2.0 <. 3.0 == 1.0;;", -7, "Compiler : F cannot be unified with I\n"},
                      ErrorCase{"fun f = 1 &&;;", -6, "Compiler : unexpected term ';;'\n"},
                      ErrorCase{"fun f = 1; ;;", -6, "Compiler : unexpected term ';;'\n"},
                      ErrorCase{"fun f = 1;", -6, "Compiler : term expected (found EOF)\n"},
                      ErrorCase{"fun f = -", -6, "Compiler : term expected (found EOF)\n"},
                      ErrorCase{"fun f = 1.5.5;;", -6, "Parser : ';;' expected (found '.')\n"},
                      ErrorCase{"fun f = 12ab;;", -6, "Compiler : unexpected term '12ab'\n"},
                      ErrorCase{"fun f = );;", -6, "Compiler : unexpected term ')'\n"},
                      ErrorCase{"fun f = (1;;", -6, "Parser : ')' expected (found ';;')\n"},
                      ErrorCase{"fun f = ';;", -6, "Parser : ''' expected (found EOF)\n"},
                      ErrorCase{"fun f = '", -6, "Compiler : 'char expected (found EOF)\n"}));

}  // namespace
