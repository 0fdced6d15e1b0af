// Environment natives: run-time compilation into new packages, and the
// inspection of packages, references and types.
#include <fstream>
#include <string>

#include "compile_harness.h"
#include "filesystem.h"
#include "files_tempdir.h"
#include "native_fixture.h"

namespace {

class StdlibEnvTest : public NativeCalls<CompileTest> {
 protected:
  uint32_t sysref(const char* name) {
    uint32_t r = c->searchref(sys, name);
    EXPECT_NE(0u, r) << name;
    return PNTTOVAL(r);
  }
  // One-argument native of a value word; the result popped.
  uint32_t ask(const char* name, uint32_t arg) {
    uint32_t r = callnative(name, {arg});
    m->drop(1);
    return r;
  }
  // Compiles the text (flag 1) or file (flag 0) under env with the native;
  // the package rooted, or nil.
  uint32_t compiled(const char* native, const std::string& source, uint32_t env) {
    string(source);
    uint32_t p = callnative(native, {env});
    if (p != NIL) {
      EXPECT_EQ(0, m->addroot(VALTOPNT(p)));
    }
    m->drop(1);
    return p;
  }
  std::string strof(uint32_t w) { return w == NIL ? "<nil>" : str(w); }
};

TEST_F(StdlibEnvTest, StrcompileMakesAPackageUnderTheSystem) {
  uint32_t p = compiled("strcompile", "fun f x = x + 1;;", NIL);
  ASSERT_NE(NIL, p);
  EXPECT_EQ(c->getsystempackage(), ask("envnext", p));
  EXPECT_EQ("...", strof(ask("envname", p)));
  uint32_t f = ask("envfirstref", p);
  ASSERT_NE(NIL, f);
  EXPECT_EQ("f", strof(ask("refname", f)));
  EXPECT_EQ(I(1), ask("refcode", f));
  EXPECT_EQ(NIL, ask("refval", f));  // a function is a heap value
  EXPECT_EQ(NIL, ask("refnext", f));
  EXPECT_EQ("fun [I] I", strof(ask("typetostr", ask("reftype", f))));
  // The function runs, and knows its package.
  uint32_t fv = TABGET(VALTOPNT(f), REF_VAL);
  EXPECT_EQ(0, m->push(I(4)));
  EXPECT_EQ(0, m->push(fv));
  ASSERT_EQ(0, in->go());
  EXPECT_EQ(I(5), m->pull());
  EXPECT_EQ(p, ask("envfromfun", fv));
}

TEST_F(StdlibEnvTest, CompileUnderAGivenEnvironment) {
  uint32_t p1 = compiled("strcompile", "fun f x = x + 1;; var v = 5;;", NIL);
  uint32_t p2 = compiled("strcompile", "fun g y = (f y) * 2;;", p1);
  ASSERT_NE(NIL, p2);
  EXPECT_EQ(p1, ask("envnext", p2));
  uint32_t g = ask("envfirstref", p2);
  EXPECT_EQ("g", strof(ask("refname", g)));
  EXPECT_EQ(0, m->push(I(3)));
  EXPECT_EQ(0, m->push(TABGET(VALTOPNT(g), REF_VAL)));
  ASSERT_EQ(0, in->go());
  EXPECT_EQ(I(8), m->pull());
  // The newest reference first: v, then f.
  uint32_t v = ask("envfirstref", p1);
  EXPECT_EQ("v", strof(ask("refname", v)));
  EXPECT_EQ(I(CODE_VAR), ask("refcode", v));
  EXPECT_EQ(I(5), ask("refval", v));
  EXPECT_EQ("f", strof(ask("refname", ask("refnext", v))));
}

TEST_F(StdlibEnvTest, NilSourceGivesNil) {
  for (const char* native : {"compile", "strcompile"}) {
    int depth = m->getstackused();
    EXPECT_EQ(NIL, callnative(native, {NIL, NIL})) << native;
    EXPECT_EQ(NIL, callnative(native, {NIL, c->getsystempackage()})) << native;
    m->drop(2);
    EXPECT_EQ(depth, m->getstackused());
  }
}

TEST_F(StdlibEnvTest, CompileReadsAFileThroughTheFileSystem) {
  FilesTempDir dir;
  ASSERT_TRUE(dir.ok());
  FileSystem fs(dir.path.c_str(), dir.path.c_str());
  m->filesystem = &fs;
  std::ofstream(dir.path + "lib.nyd") << "fun twice x = 2 * x;;\n";

  std::string path = dir.path + "lib.nyd";
  uint32_t p = compiled("compile", path, NIL);
  ASSERT_NE(NIL, p);
  EXPECT_EQ(path, strof(ask("envname", p)));
  EXPECT_EQ("twice", strof(ask("refname", ask("envfirstref", p))));

  // A file that cannot be read: the lexer's warning and an empty package.
  std::string missing = dir.path + "missing.nyd";
  uint32_t q = NIL;
  std::string warning = messages(2, [&] { q = compiled("compile", missing, NIL); });
  EXPECT_NE(std::string::npos, warning.find(missing)) << warning;
  ASSERT_NE(NIL, q);
  EXPECT_EQ(missing, strof(ask("envname", q)));
  EXPECT_EQ(NIL, ask("envfirstref", q));
  EXPECT_EQ(c->getsystempackage(), ask("envnext", q));
  m->filesystem = nullptr;
}

// A source that does not compile answers nil after the compiler's messages,
// and the run goes on, whether the native is called through a function value
// or straight from compiled code.
TEST_F(StdlibEnvTest, ACompileErrorGivesNil) {
  struct {
    const char* source;
    const char* message;
  } cases[] = {
      {"fun g x = x + \"a\";;", "Compiler : S cannot be unified with I\n"},
      {"fun g x = ;;", "Compiler : unexpected term ';;'\n"},
      {"var k = 1 / 0;;", "Compiler : division by zero\n"},
      {"fun f = 1;; var k = 1 % 0;;", "Compiler : division by zero\n"},
      // A type that doubles at every declaration, past a bound lowered for
      // the test.
      {"fun f0 x = x;; fun f1 x = [(f0 x) (f0 x)];; fun f2 x = [(f1 x) (f1 x)];; "
       "fun f3 x = [(f2 x) (f2 x)];; fun f4 x = [(f3 x) (f3 x)];; fun f5 x = [(f4 x) (f4 x)];;",
       "Compiler : type too large\n"},
  };
  c->typenodemax = 40;  // f4 makes 27 nodes, f5 43
  ok("fun h s = strcompile s nil;;");
  uint32_t direct = fn("h");
  EXPECT_EQ(0, m->addroot(VALTOPNT(direct)));
  for (const auto& e : cases) {
    for (bool viaexecn : {false, true}) {
      SCOPED_TRACE(std::string(e.source) + (viaexecn ? " (execn)" : " (exec)"));
      int depth = m->getstackused();
      string(e.source);
      if (!viaexecn) {
        EXPECT_EQ(0, m->push(NIL));
      }
      EXPECT_EQ(0, m->push(viaexecn ? direct : sysvalue("strcompile")));
      int k = 0;
      std::string report = messages(1 | 8, [&] { k = in->go(); });
      EXPECT_EQ(0, k);
      EXPECT_EQ(NIL, m->get(0));
      EXPECT_EQ(depth + 1, m->getstackused());
      EXPECT_NE(std::string::npos, report.find(e.message)) << report;
      EXPECT_EQ(std::string::npos, report.find("RUNTIME ERROR")) << report;
      EXPECT_FALSE(m->stopped);
      m->drop(1);
    }
  }
  // The machine still compiles and runs.
  EXPECT_NE(NIL, compiled("strcompile", "fun f x = x + 1;;", NIL));
}

TEST_F(StdlibEnvTest, TypeToStr) {
  EXPECT_EQ("fun [list u0] u0", strof(ask("typetostr", ask("reftype", sysref("hd")))));
  EXPECT_EQ("fun [list [u0 u1] u0] u1", strof(ask("typetostr", ask("reftype", sysref("listswitch")))));
  EXPECT_EQ("fun [S Env] Env", strof(ask("typetostr", ask("reftype", sysref("strcompile")))));
  // Variables are numbered from 0 in each call.
  uint32_t t = ask("reftype", sysref("hd"));
  EXPECT_EQ("fun [list u0] u0", strof(ask("typetostr", t)));
}

TEST_F(StdlibEnvTest, ReferencesAndPackages) {
  uint32_t system = c->getsystempackage();
  uint32_t hd = sysref("hd");
  EXPECT_EQ("hd", strof(ask("refname", hd)));
  EXPECT_EQ(I(1), ask("refcode", hd));
  EXPECT_EQ(NIL, ask("refval", hd));
  EXPECT_EQ(I(16), ask("refval", sysref("LOG_USER")));
  EXPECT_EQ(I(-17), ask("refval", sysref("LOG_SYSTEM")));
  EXPECT_EQ(system, ask("envfromfun", TABGET(VALTOPNT(hd), REF_VAL)));
  EXPECT_EQ("system", strof(ask("envname", system)));
  EXPECT_EQ(NIL, ask("envnext", system));
}

TEST_F(StdlibEnvTest, NilArgumentsGiveNil) {
  for (const char* native : {"envfromfun", "envnext", "envfirstref", "envname", "refname", "refval", "refcode",
                             "reftype", "refnext", "typetostr"}) {
    int depth = m->getstackused();
    EXPECT_EQ(NIL, ask(native, NIL)) << native;
    EXPECT_EQ(depth, m->getstackused()) << native;
  }
}

// The whole system package, newest first: the environment table is the
// last of the core tables, and its type Ref is a nameless reference.
TEST_F(StdlibEnvTest, WalkTheSystemPackage) {
  int count = 0, typetostr = -1, compile = -1, iecho = -1, reftype = -1, fixarg = -1;
  for (uint32_t r = ask("envfirstref", c->getsystempackage()); r != NIL; r = ask("refnext", r), count++) {
    uint32_t name = ask("refname", r);
    std::string n = name == NIL ? "" : str(name);
    if (n == "typetostr") typetostr = count;
    if (n == "compile") compile = count;
    if (n == "Iecho") iecho = count;
    if (n == "fixarg16") fixarg = count;
    if (name == NIL && ask("refcode", r) == I(CODE_TYPE) &&
        strof(ask("typetostr", ask("reftype", r))) == "Ref")
      reftype = count;
  }
  EXPECT_GE(count, 95);  // the eight core tables
  EXPECT_GE(typetostr, 0);
  EXPECT_LT(typetostr, compile);
  EXPECT_LT(compile, reftype);
  EXPECT_LT(reftype, fixarg);
  EXPECT_LT(fixarg, iecho);
}

}  // namespace
