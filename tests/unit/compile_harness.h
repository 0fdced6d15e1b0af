// A started machine that compiles source text into packages and runs their
// functions through Interpreter::go.
#ifndef NYD_TEST_COMPILE_HARNESS_H
#define NYD_TEST_COMPILE_HARNESS_H

#include <cstring>
#include <initializer_list>
#include <string>

#include "compiler_fixture.h"
#include "interpreter.h"
#include "nydasm.h"

// Float value words.
inline float wordfloat(uint32_t w) { return VALTOFLOAT(w); }
inline uint32_t floatword(float f) { return FLOATTOVAL(f); }

class CompileTest : public CompilerTest {
 protected:
  Interpreter* in = nullptr;
  uint32_t pkg = 0;  // package of the last successful compile (block address; rooted)
  std::string out;   // what the last compile printed at the mask it was given

  void SetUp() override {
    CompilerTest::SetUp();
    in = m->util->interpreter;
  }

  // Compiles a source string under the system package. The answer of
  // gocompile; the stack is cut back to where it was either way.
  int compile(const std::string& source, int mask = 8) {
    int base = m->getstackused();
    EXPECT_EQ(0, m->push(c->getsystempackage()));
    EXPECT_EQ(0, m->pushbinary(source.data(), static_cast<int>(source.size())));
    int k = 0;
    out = messages(mask, [&] { k = c->gocompile(1); });
    pkg = 0;
    if (k == 0) {
      EXPECT_EQ(base + 1, m->getstackused());
      pkg = VALTOPNT(m->get(0));
      EXPECT_EQ(0, m->addroot(pkg));
    }
    m->drop(m->getstackused() - base);
    return k;
  }

  // Compiles and expects success, printing the messages otherwise; with
  // OK() a failure ends the test.
  bool ok(const std::string& source) {
    int k = compile(source);
    EXPECT_EQ(0, k) << source << "\n" << out;
    return k == 0;
  }
#define OK(source) ASSERT_TRUE(ok(source))

  uint32_t ref(const char* name) {
    uint32_t r = pkg ? c->searchref(pkg, name) : 0;
    EXPECT_NE(0u, r) << name;
    return r;
  }
  uint32_t fn(const char* name) {
    uint32_t r = ref(name);
    return r ? TABGET(r, REF_VAL) : NIL;
  }
  uint32_t record(const char* name) { return VALTOPNT(fn(name)); }

  // The bytecode of a compiled function, its ret included.
  std::string code(const char* name) {
    uint32_t s = VALTOPNT(TABGET(record(name), FUN_BC));
    return std::string(STRSTART(s), STRLEN(s));
  }
  int framesize(const char* name) { return VALTOINT(TABGET(record(name), FUN_NBLOCALS)); }
  uint32_t globalstuple(const char* name) { return VALTOPNT(TABGET(record(name), FUN_GLOBALS)); }

  // The type of a reference as printed.
  std::string typeof_(const char* name) {
    uint32_t r = ref(name);
    return r ? show(VALTOPNT(TABGET(r, REF_TYPE))) : "";
  }

  // Runs a function of the last package with value-word arguments.
  int run(const char* name, std::initializer_list<uint32_t> args, uint32_t* result, std::string* errors = nullptr) {
    int depth = m->getstackused();
    for (uint32_t a : args) EXPECT_EQ(0, m->push(a));
    EXPECT_EQ(0, m->push(fn(name)));
    int k = 0;
    std::string printed = messages(1, [&] { k = in->go(); });
    if (errors) *errors = withoutgc(printed);
    if (k == 0) {
      EXPECT_EQ(depth + 1, m->getstackused());
      *result = m->pull();
    }
    return k;
  }
  uint32_t call(const char* name, std::initializer_list<uint32_t> args = {}) {
    uint32_t result = 0;
    EXPECT_EQ(0, run(name, args, &result)) << name;
    return result;
  }
  // Ints in, int out.
  int32_t calli(const char* name, std::initializer_list<int32_t> args = {}) {
    int depth = m->getstackused();
    for (int32_t a : args) EXPECT_EQ(0, m->push(INTTOVAL(a)));
    EXPECT_EQ(0, m->push(fn(name)));
    int k = in->go();
    EXPECT_EQ(0, k) << name;
    if (k) return 0;
    EXPECT_EQ(depth + 1, m->getstackused());
    uint32_t w = m->pull();
    EXPECT_EQ(0u, w & 1) << name << " did not answer an int";
    return VALTOINT(w);
  }

  // Compiles "fun main = <body>;;" after the declarations and runs main.
  uint32_t eval(const std::string& body, const std::string& decls = "") {
    if (compile(decls + "\nfun main = " + body + ";;")) {
      ADD_FAILURE() << body << "\n" << out;
      return 0xDEAD;
    }
    return call("main");
  }
  int32_t evali(const std::string& body, const std::string& decls = "") {
    uint32_t w = eval(body, decls);
    EXPECT_EQ(0u, w & 1) << body;
    return VALTOINT(w);
  }

  // Text without the collector's statistics lines.
  static std::string withoutgc(const std::string& text) {
    std::string kept;
    size_t at = 0;
    while (at < text.size()) {
      size_t end = text.find('\n', at);
      end = end == std::string::npos ? text.size() : end + 1;
      if (text.compare(at, 4, "#GC ") != 0) kept += text.substr(at, end - at);
      at = end;
    }
    return kept;
  }
  std::string strval(uint32_t w) { return w == NIL ? "<nil>" : str(w); }
};

#endif
