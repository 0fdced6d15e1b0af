// Hostile source: nesting bounds, broken text and random token soup.
#include <random>

#include "compile_harness.h"

namespace {

using CompileRobust = CompileTest;

std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; i++) out += s;
  return out;
}

const char* const TOODEEP = "Compiler : too many nested levels (more than 1000)\n";

struct Nest {
  std::string open, middle, close;
  const char* kind;  // "fun", "var" or "ifdef": what the nest goes into
  std::string prefix = "", suffix = "";
};

class CompileRobustNesting : public CompileTest, public ::testing::WithParamInterface<Nest> {
 protected:
  int nested(int n) {
    const Nest& p = GetParam();
    std::string body = p.prefix + repeat(p.open, n) + p.middle + repeat(p.close, n) + p.suffix;
    if (std::string(p.kind) == "var") return compile("var v = " + body + ";;");
    if (std::string(p.kind) == "ifdef") return compile(body);
    return compile("fun f x = " + body + ";;");
  }
};

TEST_P(CompileRobustNesting, GenerousDepthCompilesAndDeeperFails) {
  EXPECT_EQ(0, nested(300)) << out.substr(0, 2000);
  EXPECT_EQ(MTLERR_SN, nested(100000));
  EXPECT_NE(std::string::npos, out.find(TOODEEP)) << out.substr(0, 2000);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CompileRobustNesting,
    ::testing::Values(Nest{"(", "1", ")", "fun"}, Nest{"[", "1", "]", "fun"}, Nest{"{", "1", "}", "fun"},
                      Nest{"- ", "x", "", "fun"}, Nest{"~ ", "x", "", "fun"}, Nest{"-. ", "1.0", "", "fun"},
                      Nest{"! ", "x", "", "fun"}, Nest{"if x then ", "1", "", "fun"},
                      Nest{"let x -> y in ", "y", "", "fun"}, Nest{"x + (", "1", ")", "fun"},
                      Nest{"hd (", "nil", ")", "fun"}, Nest{"[", "y", "]", "fun", "let x -> ", " in y"},
                      Nest{"(", "y", " :: _)", "fun", "let x -> ", " in y"},
                      Nest{"[", "1", "]", "fun", "update x with [", "]"},
                      Nest{"update [x] with [", "x", "]", "fun"}, Nest{"(", "1", ")", "var"},
                      Nest{"[", "1", "]", "var"}, Nest{"- ", "1", "", "var"}, Nest{"~ ", "1", "", "var"},
                      Nest{"ifdef hd { ", "fun a = 1;;", " }", "ifdef"}));

TEST_F(CompileRobust, LongAccessChainIsBounded) {
  std::string chain = "x";
  for (int i = 0; i < 50000; i++) chain += ".x";
  EXPECT_EQ(MTLERR_SN, compile("fun f x = " + chain + ";;"));
  EXPECT_NE(std::string::npos, out.find(TOODEEP));
}

// Each let doubles the printed size of the type: its text is cut short
// instead of growing to gigabytes, in the report line and in a failed
// unification's report.
TEST_F(CompileRobust, SharedTypesPrintBounded) {
  std::string src = "fun f x = ", prev = "x";
  for (int i = 0; i < 40; i++) {
    std::string v = "v" + std::to_string(i);
    src += "let [" + prev + " " + prev + "] -> " + v + " in ";
    prev = v;
  }
  OK(src + prev + ";;");
  EXPECT_LT(out.size(), 40000u);
  EXPECT_NE(std::string::npos, out.find("...\n"));
  EXPECT_EQ(MTLERR_TYPE, compile(src + prev + " + 1;;"));
  EXPECT_LT(out.size(), 80000u);
}

// Each function pairs two calls of the one before: f<k> gives 2^k copies of
// its argument, so the type doubles at every line while its depth grows by
// one. 26 of them are some 800 bytes of text.
std::string pairing(int last) {
  std::string s = "fun f0 x = x;;\n";
  for (int k = 1; k <= last; k++) {
    std::string prev = "(f" + std::to_string(k - 1) + " x)";
    s += "fun f" + std::to_string(k) + " x = [" + prev + " " + prev + "];;\n";
  }
  return s;
}

TEST_F(CompileRobust, TypesThatDoubleAtEveryLineAreBounded) {
  // Every allocation of the heap stress mode collects the whole heap: a
  // lower bound keeps the test short there.
  if (m->stressmode()) c->typenodemax = 1000;
  EXPECT_EQ(MTLERR_TYPE, compile(pairing(26)));
  EXPECT_NE(std::string::npos, out.find("Compiler : type too large\nCompiler : error compiling function 'f")) << out;
  EXPECT_EQ(0, c->typenodelimit);  // no bound outside a compilation

  // The bound is per declaration: the last declaration of the longest such
  // text that compiles makes more than a third of it, and the text compiles
  // again.
  c->typenodemax = 1000;
  int last = 1;
  while (compile(pairing(last)) == 0) last++;
  EXPECT_NE(std::string::npos, out.find("Compiler : type too large\nCompiler : error compiling function 'f" +
                                        std::to_string(last) + "'\n"))
      << out;
  OK(pairing(last - 1));
  EXPECT_GT(c->typenodes, 1000 / 3);
  EXPECT_LE(c->typenodes, 1000);
  OK(pairing(last - 1));
}

// Many small declarations: together they make far more type nodes than the
// bound allows one declaration, which limits none but a type that grows.
// The full case (60,000 functions, some 5 MB of text and over a million
// nodes) is too slow for a collection at every allocation; there a smaller
// program meets a lower bound.
TEST_F(CompileRobust, LongProgramsAreNotBoundedByTheirTypes) {
  const bool stress = m->stressmode();
  const int n = stress ? 40 : 60000;
  if (stress) c->typenodemax = 200;
  std::string source;
  for (int k = 1; k <= n; k++)
    source += "fun f" + std::to_string(k) +
              " a b = let [a b] -> [x y] in if x < y then strcat (itoa x) (itoa y) else itoa x + y;;\n";
  source += "fun g x = f" + std::to_string(n) + " x 7;;\nfun h = f1 9 2;;\n";
  OK(source);
  EXPECT_EQ("37", str(call("g", {INTTOVAL(3)})));
  EXPECT_EQ("11", str(call("h")));
}

TEST_F(CompileRobust, LongFlatSourcesCompile) {
  std::string seq = "0";
  for (int i = 0; i < 20000; i++) seq += "; 1";
  OK("fun f = " + seq + ";;");
  EXPECT_EQ(1, calli("f"));
  std::string sum = "0";
  for (int i = 0; i < 20000; i++) sum += " + 1";
  OK("fun g = " + sum + ";;\nvar v = " + sum + ";;");
  EXPECT_EQ(20000, calli("g"));
  EXPECT_EQ(INTTOVAL(20000), TABGET(ref("v"), REF_VAL));
  // Wide patterns and many literals: each new local or globals entry costs
  // no walk of its list.
  const int wide = m->stressmode() ? 500 : 20000;
  std::string names, strings;
  for (int i = 0; i < wide; i++) {
    names += " a" + std::to_string(i);
    strings += " \"s\"";
  }
  OK("fun w t = let t -> [" + names + "] in a" + std::to_string(wide - 1) + ";;\nfun s = [" + strings + "];;");
  EXPECT_EQ(wide + 1, framesize("w"));
  EXPECT_EQ(static_cast<uint32_t>(wide), TABLEN(globalstuple("s")));
}

TEST_F(CompileRobust, BrokenTexts) {
  const char* texts[] = {
      "fun f = \"abc",        "fun f = /* never closed",  "\xff\xfe fun",        "fun f x = x x x x;;",
      "type T = A | ;;",      "type T(a) = A a b;;",      "fun f = <a><b></a>;;", "fun f = <;;",
      "var v = <a>;;",        "fun f = #{;;",             "fun f = #{\"a\"",      "fun f = call",
      "fun f = update",       "fun f = update 1 with",    "fun f = match",        "fun f = match 1 with (",
      "proto f = fun;;",      "proto f = fun [u0] u0",    "ifdef x { ",          "ifdef x { } else",
      "type T = [a: ;;",      "type T = [a: r0];;",       "fun f = let",         "fun f = for i = 0;",
      "fun f a = set a.",     "fun f a = a.b.c",          "fun f = '\xff'",      "var v = ftoi",
      "var v = 1 /. 0",       "fun f = 1 ::",             "fun f = [x: 1];;",    "type T = [x];; fun f = [x:",
      "fun a = 1;; fun a = a a;;"};
  for (const char* t : texts) {
    int k = compile(t, 1 | 2 | 8);
    EXPECT_TRUE(k == 0 || k == MTLERR_SN || k == MTLERR_TYPE || k == MTLERR_DIV) << t << " -> " << k;
    m->fullGC();
  }
}

// Random sequences of the language's tokens: every one compiles or fails
// with a compiler code, and the heap stays sound.
TEST_F(CompileRobust, TokenSoup) {
  static const char* const vocabulary[] = {
      "fun",  "type", "var",  "proto", "ifdef", "ifndef", "else", "{",    "}",     "let",  "in",    "if",
      "then", "while", "do",  "for",   "match", "with",   "set",  "call", "update", "nil",  "=",     ";;",
      ";",    "(",    ")",    "[",     "]",     "|",      ":",    ".",    "_",      "->",   "::",    "'",
      "#",    "+",    "-",    "*",     "/",     "%",      "&",    "<<",   "==",     "<",    "!",     "&&",
      "||",   "+.",   "-.",   "<.",    "~",     "1",      "0",    "255",  "256",    "1.5",  "0x1f",  "\"s\"",
      "<a/>", "x",    "y",    "f",     "g",     "T",      "A",    "B",    "I",      "S",    "hd",    "fun[I]I",
      "list", "tab",  "u0",   "w0",    "r0",    "2",      "ftoi", "itof"};
  std::mt19937 rng(12345);
  const int n = sizeof vocabulary / sizeof vocabulary[0];
  int rounds = m->stressmode() ? 60 : 1500;
  for (int round = 0; round < rounds; round++) {
    std::string text;
    int len = 1 + static_cast<int>(rng() % 40);
    // Start most texts like a declaration, so that the parse gets deep.
    if (rng() % 4) text = std::string(rng() % 2 ? "fun f x = " : "var v = ");
    for (int i = 0; i < len; i++) text += std::string(vocabulary[rng() % n]) + " ";
    int k = compile(text, 0);
    EXPECT_TRUE(k == 0 || k == MTLERR_SN || k == MTLERR_TYPE || k == MTLERR_DIV) << text << " -> " << k;
    if (round % 100 == 0) m->fullGC();
  }
}

}  // namespace
