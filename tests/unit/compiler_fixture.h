// A started machine with its compiler, and helpers to parse, print and call
// through the system package.
#ifndef NYD_TEST_COMPILER_FIXTURE_H
#define NYD_TEST_COMPILER_FIXTURE_H

#include <string>

#include "compiler.h"
#include "heap_fixture.h"
#include "prodbuffer.h"
#include "util.h"

class CompilerTest : public HeapTest {
 protected:
  Compiler* c = nullptr;
  uint32_t sys = 0;  // system package (block address)

  void SetUp() override {
    HeapTest::SetUp();
    c = m->util->compiler;
    sys = VALTOPNT(c->getsystempackage());
  }

  // Parses a type text against the system package; the graph stays pushed.
  uint32_t type(const char* text, int noparam = 0) {
    int k = c->creategraph(text, sys, noparam);
    EXPECT_EQ(0, k) << text;
    return k ? 0 : VALTOPNT(m->get(0));
  }

  std::string show(uint32_t node) {
    Prodbuffer b;
    EXPECT_EQ(0, c->echograph(&b, node));
    return std::string(b.getstart(), static_cast<size_t>(b.getsize()));
  }

  // Runs f with the terminal showing only `mask` and returns what it printed.
  template <class F>
  std::string messages(int mask, F f) {
    term->setmask(mask);
    ::testing::internal::CaptureStderr();
    f();
    std::string out = ::testing::internal::GetCapturedStderr();
    term->setmask(0);
    return out;
  }

  // A native's function record of arity arguments with this fixture as
  // its context; rooted for the test's life. Its block address.
  uint32_t nativerecord(NATIVE f, int arity) {
    EXPECT_EQ(0, m->pushpnt(reinterpret_cast<void*>(f)));
    EXPECT_EQ(0, m->pushmallocClear(FUN_LENGTH));
    uint32_t rec = VALTOPNT(m->get(0));
    m->tabset(rec, FUN_NBARGS, INTTOVAL(arity));
    m->tabset(rec, FUN_BC, m->get(1));
    m->tabset(rec, FUN_GLOBALS, INTTOVAL(m->addcontext(this)));
    EXPECT_EQ(0, m->addroot(rec));
    m->drop(2);
    return rec;
  }

  std::string str(uint32_t w) { return std::string(STRSTART(VALTOPNT(w)), STRLEN(VALTOPNT(w))); }
};

#endif
