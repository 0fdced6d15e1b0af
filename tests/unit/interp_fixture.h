// A started machine with helpers to make function records from assembled
// bytecode and run them through Interpreter::go. Parameterized by the
// dispatch: the inlined run loop (false) or the handler table (true).
#ifndef NYD_TEST_INTERP_FIXTURE_H
#define NYD_TEST_INTERP_FIXTURE_H

#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "compiler_fixture.h"
#include "interpreter.h"
#include "nydasm.h"

class InterpTest : public CompilerTest, public ::testing::WithParamInterface<bool> {
 protected:
  Interpreter* in = nullptr;

  void SetUp() override {
    CompilerTest::SetUp();
    in = m->util->interpreter;
    in->tabledispatch = GetParam();
  }

  // A rooted reference [name, value, code, ...] (block address).
  uint32_t ref(const char* name, uint32_t value = NIL, int code = CODE_VAR) {
    EXPECT_EQ(0, m->pushstring(name));
    EXPECT_EQ(0, m->pushmallocClear(REF_LENGTH));
    uint32_t r = VALTOPNT(m->get(0));
    m->tabset(r, REF_NAME, m->get(1));
    m->tabset(r, REF_VAL, value);
    m->tabset(r, REF_CODE, INTTOVAL(code));
    EXPECT_EQ(0, m->addroot(r));
    m->drop(2);
    return r;
  }

  // A compiled function record for the reference r, made its value; rooted.
  // Answers the function value.
  uint32_t fun(uint32_t r, int arity, int nlocals, const std::string& text,
               std::initializer_list<uint32_t> globals = {}) {
    std::string code = nydasm(text);
    EXPECT_EQ(0, m->pushbinary(code.data(), static_cast<int>(code.size())));
    for (uint32_t g : globals) EXPECT_EQ(0, m->push(g));
    EXPECT_EQ(0, m->deftab(static_cast<int>(globals.size())));
    EXPECT_EQ(0, m->pushmallocClear(FUN_LENGTH));
    uint32_t rec = VALTOPNT(m->get(0));
    m->tabset(rec, FUN_NBARGS, INTTOVAL(arity));
    m->tabset(rec, FUN_NBLOCALS, INTTOVAL(nlocals));
    m->tabset(rec, FUN_BC, m->get(2));
    m->tabset(rec, FUN_GLOBALS, m->get(1));
    m->tabset(rec, FUN_REF, PNTTOVAL(r));
    m->tabset(r, REF_VAL, PNTTOVAL(rec));
    m->tabset(r, REF_CODE, INTTOVAL(arity));
    EXPECT_EQ(0, m->addroot(rec));
    m->drop(3);
    return PNTTOVAL(rec);
  }
  uint32_t fun(const char* name, int arity, int nlocals, const std::string& text,
               std::initializer_list<uint32_t> globals = {}) {
    return fun(ref(name), arity, nlocals, text, globals);
  }

  // A native's function record with this fixture as its context; rooted.
  uint32_t native(const char* name, int arity, NATIVE f) {
    uint32_t r = ref(name);
    uint32_t rec = nativerecord(f, arity);
    m->tabset(rec, FUN_REF, PNTTOVAL(r));
    m->tabset(r, REF_VAL, PNTTOVAL(rec));
    return PNTTOVAL(rec);
  }

  // A copy of the function value f with one more bound value, as partial
  // application makes it: arity one lower, the value at the head of the list.
  uint32_t fixarg(uint32_t f, uint32_t value) {
    EXPECT_EQ(0, m->push(value));
    EXPECT_EQ(0, m->push(TABGET(VALTOPNT(f), FUN_BOUND)));
    EXPECT_EQ(0, m->deftab(2));
    EXPECT_EQ(0, m->pushmallocClear(FUN_LENGTH));
    uint32_t rec = VALTOPNT(m->get(0));
    for (uint32_t i = 0; i < FUN_LENGTH; i++) m->tabset(rec, i, TABGET(VALTOPNT(f), i));
    m->tabset(rec, FUN_NBARGS, INTTOVAL(VALTOINT(TABGET(rec, FUN_NBARGS)) - 1));
    m->tabset(rec, FUN_BOUND, m->get(1));
    EXPECT_EQ(0, m->addroot(rec));
    m->drop(2);
    return PNTTOVAL(rec);
  }

  // Pushes the arguments and f, runs go; the answer and, on 0, the result.
  int run(uint32_t f, std::initializer_list<uint32_t> args, uint32_t* result) {
    int depth = m->getstackused();
    for (uint32_t a : args) EXPECT_EQ(0, m->push(a));
    EXPECT_EQ(0, m->push(f));
    int k = in->go();
    if (k == 0) {
      EXPECT_EQ(depth + 1, m->getstackused());
      *result = m->pull();
    }
    return k;
  }
  // The result of a run that must succeed.
  uint32_t call(uint32_t f, std::initializer_list<uint32_t> args = {}) {
    uint32_t result = 0;
    EXPECT_EQ(0, run(f, args, &result));
    return result;
  }

  // The system messages printed by step (mask 1), without collector lines.
  template <class F>
  std::string sysout(F step) {
    std::string all = messages(1, step);
    std::istringstream lines(all);
    std::string line, kept;
    bool first = true;
    while (std::getline(lines, line)) {
      if (line.rfind("#GC", 0) == 0) continue;
      if (!first) kept += "\n";
      kept += line;
      first = false;
    }
    if (!all.empty() && all.back() == '\n' && !kept.empty()) kept += "\n";
    return kept;
  }
};

inline std::string dispatchName(const ::testing::TestParamInfo<bool>& info) {
  return info.param ? "table" : "inlined";
}

#endif
