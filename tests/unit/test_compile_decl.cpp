// Top-level declarations, the compile entry, its messages and its reports.
#include <algorithm>
#include <fstream>
#include <map>
#include <vector>

#include "compile_harness.h"
#include "files_tempdir.h"
#include "filesystem.h"

namespace {

using CompileDecl = CompileTest;

TEST_F(CompileDecl, FactorialCompilesToTheDocumentedBytes) {
  OK("fun fact n = if n == 0 then 1 else n * fact (n - 1);;");
  // The recursive call reads fact from global 0 with rglob.b 0 and runs it with exec. The earlier
  // rloc.b 0 keeps n below it for mul.
  EXPECT_EQ(nydasm("rloc.b 0; int.b 0; eq; else L1; int.b 1; goto L2;"
                   "L1: rloc.b 0; rloc.b 0; int.b 1; sub; rglob.b 0; exec; mul;"
                   "L2: ret"),
            code("fact"));
  // The globals tuple has a single entry, fact's own reference, which rglob.b 0 reads.
  uint32_t g = globalstuple("fact");
  ASSERT_EQ(1u, TABLEN(g));
  EXPECT_EQ(PNTTOVAL(ref("fact")), TABGET(g, 0));
  // One slot: n, with no locals.
  EXPECT_EQ(1, framesize("fact"));
  // One argument, FUN_BOUND left nil, and FUN_REF pointing back to fact's reference.
  EXPECT_EQ(1, VALTOINT(TABGET(record("fact"), FUN_NBARGS)));
  EXPECT_EQ(NIL, TABGET(record("fact"), FUN_BOUND));
  EXPECT_EQ(PNTTOVAL(ref("fact")), TABGET(record("fact"), FUN_REF));
  EXPECT_EQ("fun [I] I", typeof_("fact"));
  // 10! = 3628800.
  EXPECT_EQ(3628800, calli("fact", {10}));
}

TEST_F(CompileDecl, ReportsEachDeclarationWithItsType) {
  OK("fun id x = x;;\n"
     "type Color = Red | Green | Rgb [I I I];;\n"
     "type Point = [px: I py];;\n"
     "var v = 3;;\n"
     "proto later 2;;\n"
     "type Later;;");
  // 122 is the source's length. Each constructor is reported as a function from its argument to
  // the type, followed by the type and a blank line. py has no declared type, so it shows w0.
  // proto later 2 becomes fun [w0 w1] w2. The declared but undefined Later comes last as
  // uncompleted.
  EXPECT_EQ("Compiler : check cipher size : 122\n"
            "Compiler : compiling string buffer\n"
            "Compiler : id : fun [u0] u0\n"
            "Compiler : Red : fun [] Color\n"
            "Compiler : Green : fun [] Color\n"
            "Compiler : Rgb : fun [[I I I]] Color\n"
            "Compiler : Color : constructor\n\n"
            "Compiler : px : fun [Point] I\n"
            "Compiler : py : fun [Point] w0\n"
            "Compiler : Point : struct (2)\n\n"
            "Compiler : var v : I\n"
            "Compiler : proto later : fun [w0 w1] w2\n"
            "Compiler : uncompleted type : Later\n"
            "\n",
            out);
}

TEST_F(CompileDecl, RegistrationCodesAndValues) {
  OK("type T = A | B I;; type S = [f g];; var x;; proto p 3;; fun f3 a b c = a;;");
  // A constant constructor gets CODE_CONS0 and one with an argument gets CODE_CONS. REF_VAL holds
  // the constructor's index.
  EXPECT_EQ(CODE_CONS0, VALTOINT(TABGET(ref("A"), REF_CODE)));
  EXPECT_EQ(0, VALTOINT(TABGET(ref("A"), REF_VAL)));
  EXPECT_EQ(CODE_CONS, VALTOINT(TABGET(ref("B"), REF_CODE)));
  EXPECT_EQ(1, VALTOINT(TABGET(ref("B"), REF_VAL)));
  uint32_t t = c->searchtype(pkg, "T");
  ASSERT_NE(0u, t);
  // A sum type stores its constructor count, and a struct its field count.
  EXPECT_EQ(CODE_SUM, VALTOINT(TABGET(t, REF_CODE)));
  EXPECT_EQ(2, VALTOINT(TABGET(t, REF_VAL)));
  uint32_t s = c->searchtype(pkg, "S");
  ASSERT_NE(0u, s);
  EXPECT_EQ(CODE_STRUCT, VALTOINT(TABGET(s, REF_CODE)));
  EXPECT_EQ(2, VALTOINT(TABGET(s, REF_VAL)));
  // A field's value is a tuple of its index (g is 1) and its struct type.
  uint32_t g = VALTOPNT(TABGET(ref("g"), REF_VAL));
  EXPECT_EQ(CODE_FIELD, VALTOINT(TABGET(ref("g"), REF_CODE)));
  EXPECT_EQ(1, VALTOINT(TABGET(g, 0)));
  EXPECT_EQ(PNTTOVAL(s), TABGET(g, 1));
  EXPECT_EQ(CODE_VAR, VALTOINT(TABGET(ref("x"), REF_CODE)));
  EXPECT_EQ(NIL, TABGET(ref("x"), REF_VAL));
  // A proto's or function's REF_CODE is its argument count. The proto's REF_VAL stays nil until a
  // definition fills it.
  EXPECT_EQ(3, VALTOINT(TABGET(ref("p"), REF_CODE)));
  EXPECT_EQ(NIL, TABGET(ref("p"), REF_VAL));
  EXPECT_EQ(3, VALTOINT(TABGET(ref("f3"), REF_CODE)));
  EXPECT_EQ(PNTTOVAL(pkg), TABGET(ref("f3"), REF_PACKAGE));
}

TEST_F(CompileDecl, PackageTakesTheParentSlot) {
  int base = m->getstackused();
  ASSERT_EQ(0, m->push(c->getsystempackage()));
  ASSERT_EQ(0, m->pushstring("fun one = 1;;"));
  ASSERT_EQ(0, c->gocompile(1));
  // gocompile consumes the parent and the source and leaves exactly one value, the new package.
  ASSERT_EQ(base + 1, m->getstackused());
  uint32_t p = VALTOPNT(m->get(0));
  // A package compiled from a string is named "...". Its hash tuple has 17 slots: 16 buckets plus
  // the head of the list of all references.
  EXPECT_EQ("...", str(TABGET(p, PACK_NAME)));
  EXPECT_EQ(c->getsystempackage(), TABGET(p, PACK_PARENT));
  EXPECT_EQ(17u, TABLEN(VALTOPNT(TABGET(p, PACK_HASH))));
  EXPECT_NE(0u, c->searchref(p, "one"));
  m->drop(1);
}

TEST_F(CompileDecl, NilSourceLeavesTheParent) {
  for (int flag = 0; flag < 2; flag++) {
    int base = m->getstackused();
    ASSERT_EQ(0, m->push(c->getsystempackage()));
    ASSERT_EQ(0, m->push(NIL));
    EXPECT_EQ(0, c->gocompile(flag));
    ASSERT_EQ(base + 1, m->getstackused());
    // For either flag, a NIL source leaves the parent itself and makes no package.
    EXPECT_EQ(c->getsystempackage(), m->get(0));
    m->drop(1);
  }
}

TEST_F(CompileDecl, MissingFileGivesAnEmptyPackage) {
  int base = m->getstackused();
  ASSERT_EQ(0, m->push(c->getsystempackage()));
  ASSERT_EQ(0, m->pushstring("no/such/file.nyd"));
  int k = -99;
  std::string printed = messages(2 | 8, [&] { k = c->gocompile(0); });
  // A missing file still returns 0 and leaves a package named by the path. The open failure is
  // printed before the "compiling file" line.
  EXPECT_EQ(0, k);
  ASSERT_EQ(base + 1, m->getstackused());
  EXPECT_EQ("no/such/file.nyd", str(TABGET(VALTOPNT(m->get(0)), PACK_NAME)));
  EXPECT_EQ("Parser : cannot open file no/such/file.nyd\nCompiler : compiling file 'no/such/file.nyd'\n\n", printed);
  m->drop(1);
}

TEST_F(CompileDecl, CompilesAFile) {
  FilesTempDir dir;
  ASSERT_TRUE(dir.ok());
  std::string path = dir.path + "prog.nyd";
  std::ofstream(path) << "fun sq x = x * x;;\nfun bad = sq;;\n";
  // Rooted at "/" so the absolute temporary path resolves. It is detached again at the end, since
  // fs lives only in this test.
  FileSystem fs("/", "/");
  m->filesystem = &fs;
  int base = m->getstackused();
  ASSERT_EQ(0, m->push(c->getsystempackage()));
  ASSERT_EQ(0, m->pushstring(path.c_str()));
  int k = 0;
  std::string printed = messages(8, [&] { k = c->gocompile(0); });
  EXPECT_EQ(MTLERR_SN, k);
  // The failure names the declaration, then prints the line number, the source line and a caret
  // under the point where the error was found.
  EXPECT_EQ("Compiler : compiling file '" + path + "'\n" + "Compiler : sq : fun [I] I\n" +
                "Compiler : unexpected term ';;'\nCompiler : function requires 1 arguments\n"
                "Compiler : error compiling function 'bad'\n"
                ">line 2 in '" + path + "' :\n>fun bad = sq;;\n>            ^\n\n",
            printed);
  // The package is left on the stack even when compiling fails.
  ASSERT_EQ(base + 1, m->getstackused());
  EXPECT_EQ(path, str(TABGET(VALTOPNT(m->get(0)), PACK_NAME)));
  m->drop(1);
  // Opening the file again truncates it, so only sq remains for the second compile.
  std::ofstream(path) << "fun sq x = x * x;;\n";
  ASSERT_EQ(0, m->push(c->getsystempackage()));
  ASSERT_EQ(0, m->pushstring(path.c_str()));
  EXPECT_EQ(0, c->gocompile(0));
  EXPECT_NE(0u, c->searchref(VALTOPNT(m->get(0)), "sq"));
  m->drop(1);
  m->filesystem = nullptr;
}

TEST_F(CompileDecl, MaskIsRestoredAfterSuccessAndError) {
  term->setmask(8 | 2);
  ASSERT_EQ(0, m->push(c->getsystempackage()));
  ASSERT_EQ(0, m->pushstring("fun f = g;;"));
  ::testing::internal::CaptureStderr();
  // The mask set before the compile must survive an error; the captured text is thrown away.
  EXPECT_EQ(MTLERR_SN, c->gocompile(1));
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(8 | 2, term->getmask());
  term->setmask(0);
  // Empties the stack so nothing from this test is left behind.
  m->drop(m->getstackused());
}

TEST_F(CompileDecl, ErrorNamesTheDeclarationAndShowsThePosition) {
  EXPECT_EQ(MTLERR_SN, compile("fun ok = 1;;\n\nfun bad x =\n  x + y;;"));
  EXPECT_EQ("Compiler : check cipher size : 35\n"
            "Compiler : compiling string buffer\n"
            "Compiler : ok : fun [] I\n"
            "Compiler : unknown label 'y'\n"
            "Compiler : error compiling function 'bad'\n"
            ">line 4 :\n>  x + y;;\n>      ^\n"
            "\n",
            out);
}

// Syntax errors of the declarations: the message, then the declaration line.
struct DeclError {
  const char* source;
  int code;
  const char* message;
};

class CompileDeclErrors : public CompileTest, public ::testing::WithParamInterface<DeclError> {};

TEST_P(CompileDeclErrors, FailWithTheirMessage) {
  const DeclError& e = GetParam();
  // Flags 1 | 8 as passed here; only the code and a substring of the printed text are checked.
  EXPECT_EQ(e.code, compile(e.source, 1 | 8)) << e.source;
  EXPECT_NE(std::string::npos, out.find(e.message)) << e.source << "\n" << out;
}

// Every syntax error gives -6. "proto p 99999999999" is rejected as not an integer.
INSTANTIATE_TEST_SUITE_P(
    Table, CompileDeclErrors,
    ::testing::Values(
        DeclError{"fun", -6, "Compiler : name of function expected (found EOF)\n"},
        DeclError{"fun 1 = 2;;", -6, "Compiler : name of function expected (found '1')\n"},
        DeclError{"proto", -6, "Compiler : name of function expected (found EOF)\n"},
        DeclError{"type", -6, "Compiler : name of type expected (found EOF)\n"},
        DeclError{"var (", -6, "Compiler : name of reference expected (found '(')\n"},
        DeclError{"x", -6, "Compiler : unknown token x\n"},
        DeclError{"}", -6, "Compiler : unknown token }\n"},
        DeclError{"fun f a 1 = a;;", -6,
                  "Compiler : argument or '=' expected (found '1')\nCompiler : error compiling function 'f'\n"},
        DeclError{"fun f a", -6, "Compiler : argument or '=' expected (found EOF)\n"},
        DeclError{"fun f = 1", -6, "Parser : ';;' expected (found EOF)\n"},
        DeclError{"type T(a 1) = A;;", -6, "Compiler : parameter or ')' expected (found '1')\n"},
        DeclError{"type T(a", -6, "Compiler : parameter or ')' expected (found EOF)\n"},
        DeclError{"type T x", -6, "Compiler : '=' or ';;' expected (found 'x')\nCompiler : error compiling type 'T'\n"},
        DeclError{"type T", -6, "Compiler : '=' or ';;' expected (found EOF)\n"},
        DeclError{"type T =", -6, "Compiler : uncomplete type definition (found EOF)\n"},
        DeclError{"type T = 1;;", -6, "Compiler : constructor expected (found '1')\n"},
        DeclError{"type T = A I I;;", -6, "Compiler : '|' or ';;' expected (found 'I')\n"},
        DeclError{"type T = A I", -6, "Compiler : '|' or ';;' expected (found EOF)\n"},
        DeclError{"type T = [a b 1];;", -6, "Compiler : field name or ']' expected (found '1')\n"},
        DeclError{"type T = [a b", -6, "Compiler : field name or ']' expected (found EOF)\n"},
        DeclError{"type T = A Nope;;", -6, "Compiler : unknown type Nope\n"},
        DeclError{"var x", -6, "Compiler : ';;' expected (found EOF)\n"},
        DeclError{"var x 1;;", -6, "Parser : ';;' expected (found '1')\nCompiler : error compiling var 'x'\n"},
        DeclError{"proto p x;;", -6, "Compiler : integer or '=' expected (found 'x')\n"},
        DeclError{"proto p", -6, "Compiler : integer or '=' expected (found EOF)\n"},
        DeclError{"proto p 99999999999;;", -6, "Compiler : integer or '=' expected (found '99999999999')\n"},
        DeclError{"proto p = I;;", -6, "Compiler : function type expected\nCompiler : error compiling proto 'p'\n"},
        DeclError{"ifdef {", -6, "Compiler : label expected (found '{')\n"},
        DeclError{"ifdef", -6, "Compiler : label expected (found EOF)\n"},
        DeclError{"ifdef nope { fun a = 1;; ", -6, "Compiler : '}' expected (found EOF)\n"},
        DeclError{"ifdef nope { { } ", -6, "Compiler : '}' expected (found EOF)\n"},
        DeclError{"ifndef nope { fun a = 1;; ", -6, "Parser : '}' expected (found EOF)\n"},
        DeclError{"fun f a b = 1;; fun f2 = f 1;;", -6,
                  "Compiler : unexpected term ';;'\nCompiler : function requires 2 arguments\n"}));

// The name under which a reference is hashed: its own, or its type's.
std::string refkeyof(uint32_t ref) {
  uint32_t name = TABGET(ref, REF_NAME);
  // A reference with a NIL name is keyed by the name of its type core, reached through REF_TYPE.
  if (name == NIL) name = TABGET(VALTOPNT(TABGET(ref, REF_TYPE)), TYPECORE_NAME);
  return std::string(STRSTART(VALTOPNT(name)), STRLEN(VALTOPNT(name)));
}

// A long source doubles its package's buckets as it fills, past the 256
// values of hash(), and every lookup still finds what the declaration order
// says: the newest of a name, prototypes and types declared before the
// growth, shadowed references behind their successors. Under a collection
// at every allocation the source is shorter: it grows to 256 buckets.
TEST_F(CompileDecl, APackageGrowsAndKeepsTheDeclarationOrder) {
  const bool stress = m->stressmode();
  // Under stress each allocation runs a collection, so 270 functions are used instead of 5000.
  const int n = stress ? 270 : 5000;
  // late and T are declared before the long run of functions and defined after it, and v is
  // declared twice, so lookups must find the newest or completed entry.
  std::string source =
      "proto late 1;;\ntype T;;\nvar v = 1;;\nfun use x = late x;;\n"
      "type R = [ra: I rb];;\n";
  for (int k = 1; k <= n; k++) source += "fun f" + std::to_string(k) + " x = x + " + std::to_string(k) + ";;\n";
  source +=
      "type T = A | B I;;\nvar v = 2;;\nfun late x = x * 2;;\n"
      "fun main = [v (match B 7 with (A -> 0) | (B k -> k)) (f1 1) let [ra: 3 rb: 4] -> p in p.rb];;";
  OK(source);
  // use was compiled against the proto but calls the later late: 21 * 2.
  EXPECT_EQ(42, calli("use", {21}));
  uint32_t r = VALTOPNT(call("main"));
  // v is the newer 2, the match gives 7, f1 1 gives 2, and p.rb gives 4.
  const int want[] = {2, 7, 2, 4};
  for (int i = 0; i < 4; i++) EXPECT_EQ(INTTOVAL(want[i]), TABGET(r, i)) << i;
  uint32_t t = c->searchtype(pkg, "T");
  EXPECT_EQ(CODE_SUM, VALTOINT(TABGET(t, REF_CODE)));

  uint32_t table = VALTOPNT(TABGET(pkg, PACK_HASH));
  // The last slot of the hash tuple holds the list of all references, chained through REF_NEXTALL,
  // so one less than the length is the bucket count.
  const uint32_t buckets = TABLEN(table) - 1;
  // The bucket count must be a power of two.
  EXPECT_EQ(0u, buckets & (buckets - 1));
  // Positions in the list of all references, newest first.
  std::map<uint32_t, int> position;
  for (uint32_t w = TABGET(table, buckets); w != NIL; w = TABGET(VALTOPNT(w), REF_NEXTALL))
    position[VALTOPNT(w)] = static_cast<int>(position.size());
  const int refs = static_cast<int>(position.size());
  // References per bucket must lie between PACK_LOAD / 2 and 2 * PACK_LOAD.
  EXPECT_LT(static_cast<uint32_t>(refs), 2 * PACK_LOAD * buckets);
  EXPECT_GE(static_cast<uint32_t>(refs), PACK_LOAD * buckets / 2);
  EXPECT_GE(buckets, stress ? 256u : 2048u);
  int inbuckets = 0;
  size_t longest = 0;
  for (uint32_t b = 0; b < buckets; b++) {
    std::vector<int> order;
    for (uint32_t w = TABGET(table, b); w != NIL; w = TABGET(VALTOPNT(w), REF_NEXT)) {
      uint32_t ref = VALTOPNT(w);
      ASSERT_EQ(1u, position.count(ref));
      // Each reference sits in the bucket that its key hashes to under the current size.
      EXPECT_EQ(b, Compiler::bucketof(table, Compiler::namekey(refkeyof(ref).c_str())));
      order.push_back(position[ref]);
    }
    // Positions rise along each chain, so every bucket, like the all-list, runs newest first.
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end())) << b;  // newest first
    inbuckets += static_cast<int>(order.size());
    longest = std::max(longest, order.size());
  }
  // Together with the count check above, every reference on the all-list is found in the buckets
  // exactly once.
  EXPECT_EQ(refs, inbuckets);
  EXPECT_LE(longest, 16u);
  // The older v is still there, behind the newer one.
  uint32_t v = c->searchref(pkg, "v");
  EXPECT_EQ(INTTOVAL(2), TABGET(v, REF_VAL));
  uint32_t older = 0;
  for (uint32_t w = TABGET(v, REF_NEXT); w != NIL && !older; w = TABGET(VALTOPNT(w), REF_NEXT))
    if (refkeyof(VALTOPNT(w)) == "v") older = VALTOPNT(w);
  ASSERT_NE(0u, older);
  EXPECT_EQ(INTTOVAL(1), TABGET(older, REF_VAL));
}

TEST_F(CompileDecl, RecursiveFunctionCallsItself) {
  OK("fun sum n = if n == 0 then 0 else n + sum (n - 1);;");
  // 1 + ... + 100 = 5050.
  EXPECT_EQ(5050, calli("sum", {100}));
}

TEST_F(CompileDecl, PrototypeIsFilledByTheLaterDefinition) {
  OK("proto f 2;;\n"
     "fun g x = f x 10;;\n"
     "fun f a b = a * b;;");
  // g was compiled against the proto and runs the later definition: 7 * 10.
  EXPECT_EQ(70, calli("g", {7}));
  EXPECT_EQ("fun [I I] I", typeof_("f"));
}

TEST_F(CompileDecl, PrototypeWithATypeText) {
  OK("proto f = fun [I] I;;\n"
     "fun g x = (f x) + 1;;\n"
     "fun f a = a * 3;;");
  EXPECT_EQ(13, calli("g", {4}));
}

TEST_F(CompileDecl, DefinitionThatDoesNotFitThePrototypeFails) {
  EXPECT_EQ(MTLERR_TYPE, compile("proto f 2;;\nfun g x = 1 + f x 10;;\nfun f a b = \"s\";;"));
  EXPECT_NE(std::string::npos, out.find("Compiler : prototype does not match\nCompiler : error compiling function 'f'\n"))
      << out;
  // Two arguments do not fit a proto typed fun [I] I.
  EXPECT_EQ(MTLERR_TYPE, compile("proto f = fun [I] I;;\nfun f a b = a;;"));
  EXPECT_NE(std::string::npos, out.find("Compiler : prototype does not match\n")) << out;
}

TEST_F(CompileDecl, CallOfAnUndefinedPrototypeIsARunTimeError) {
  OK("proto f 1;;\nfun g x = f x;;");
  uint32_t r;
  std::string errors;
  // Calling a proto with no definition fails only at run time, naming the running function first.
  EXPECT_EQ(MTLERR_NOFUN, run("g", {INTTOVAL(1)}, &r, &errors));
  EXPECT_EQ("BCexec : fun g\nBCexec : no function defined\n\nInterpreter : RUNTIME ERROR = No function defined\n",
            errors);
}

TEST_F(CompileDecl, TypeDeclaredThenDefinedKeepsOneType) {
  OK("type T;;\n"
     "type Holder = [h: T];;\n"
     "proto use = fun [T] I;;\n"
     "type T = A | B I;;\n"
     "fun use t = match t with (A -> 1) | (B n -> n);;\n"
     "fun main = [use A use (B 7) let [h: B 9] -> x in use x.h];;");
  // The later definition completes the same type, so Holder's field, the proto and the match all
  // agree on T.
  uint32_t t = c->searchtype(pkg, "T");
  EXPECT_EQ(CODE_SUM, VALTOINT(TABGET(t, REF_CODE)));
  EXPECT_EQ("fun [T] I", typeof_("use"));
  uint32_t r = call("main");
  EXPECT_EQ(INTTOVAL(1), TABGET(VALTOPNT(r), 0));
  EXPECT_EQ(INTTOVAL(7), TABGET(VALTOPNT(r), 1));
  EXPECT_EQ(INTTOVAL(9), TABGET(VALTOPNT(r), 2));
}

TEST_F(CompileDecl, ParametrisedTypes) {
  OK("type Tree(a) = Leaf | Node [Tree(a) a Tree(a)];;\n"
     "fun size t = match t with (Leaf -> 0) | (Node [l _ r] -> 1 + (size l) + (size r));;\n"
     "fun main = size Node [Node [Leaf 1 Leaf] 2 Node [Leaf 3 Leaf]];;\n"
     "fun strs = Node [Leaf \"a\" Leaf];;");
  // The tree has three Node values.
  EXPECT_EQ(3, calli("main"));
  EXPECT_EQ("fun [] Tree(S)", typeof_("strs"));
  // Each of these mixes P over different argument types, and the source as a whole must fail with
  // a type error.
  EXPECT_EQ(MTLERR_TYPE, compile("type P(a) = P a;; fun bad = match P 1 with (P x -> x + 1) | (_ -> 0);;"
                                 "fun worse = [P 1 P \"s\"];; fun cmp = (P 1) == (P \"s\");;"));
}

TEST_F(CompileDecl, FieldWithoutTypeIsFixedByItsFirstUse) {
  OK("type Box = [content];;\n"
     "fun mk x = [content: x + 1];;\n"
     "fun get b = b.content;;");
  // mk's x + 1 fixes the untyped field as I, so get returns I.
  EXPECT_EQ("fun [Box] I", typeof_("get"));
  // The first use fixes the field to I, so storing "s" later fails.
  EXPECT_EQ(MTLERR_TYPE, compile("type Box = [content];;\nfun mk = [content: 1];;\nfun mk2 = [content: \"s\"];;"));
}

TEST_F(CompileDecl, IfdefTestsFunctionsTypesAndNatives) {
  OK("ifdef hd { fun a = 1;; } else { fun a = 2;; }\n"
     "ifdef noSuchNative { fun b = 1;; } else { fun b = 2;; }\n"
     "ifndef noSuchNative { fun c = 3;; }\n"
     "type Here = [x];;\n"
     "ifdef Here { fun d = 4;; }\n"
     "ifdef a { ifdef b { fun e = 5;; } }\n"
     "ifdef nope { { this is ( skipped } \"}\" } fun f = 6;;");
  // hd exists as a native, so a is 1; the unknown native sends b to its else branch.
  EXPECT_EQ(1, calli("a"));
  EXPECT_EQ(2, calli("b"));
  EXPECT_EQ(3, calli("c"));
  EXPECT_EQ(4, calli("d"));
  // The nested ifdef sees a and b defined above.
  EXPECT_EQ(5, calli("e"));
  // The skipped block only needs balanced braces, and the quoted "}" does not close it, so f after
  // it is compiled.
  EXPECT_EQ(6, calli("f"));
}

TEST_F(CompileDecl, EmptyAndCommentOnlySourcesCompile) {
  OK("");
  OK("// nothing\n/* at /* all */ */");
}

TEST_F(CompileDecl, FailedCompileLeavesTheHeapSound) {
  for (const char* s : {"fun f x = [x", "fun f x = let x -> [a b] in a + ;;", "type T = [a b;; fun g = 1;;",
                        "fun f = \"unterminated;;", "var v = [1 2 {3 \"a\"}];;", "fun f = <a><b></a>;;"}) {
    EXPECT_NE(0, compile(s)) << s;
    // A full collection after each failed compile checks that the partial package left the heap
    // sound. A later compile and call must then still work.
    m->fullGC();
  }
  OK("fun f x = [x x];;");
  uint32_t t = call("f", {INTTOVAL(3)});
  EXPECT_EQ(2u, TABLEN(VALTOPNT(t)));
}

}  // namespace
