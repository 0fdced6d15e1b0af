// A started Memory on a silent-by-default terminal, for unit tests.
#ifndef NYD_TEST_HEAP_FIXTURE_H
#define NYD_TEST_HEAP_FIXTURE_H

#include <gtest/gtest.h>

#include "memory.h"
#include "terminal.h"

class HeapTest : public ::testing::Test {
 protected:
  Terminal* term = nullptr;
  Memory* m = nullptr;

  void SetUp() override {
    term = new Terminal(0);
    term->setmask(0);  // keep the banner and "#GC" lines out of the test output
    m = new Memory(term, nullptr);
    ASSERT_EQ(0, m->start());
  }
  void TearDown() override {
    m->stop();
    delete m;
    delete term;
  }
  // Words live right now (runs whole cycles).
  int liveWords() {
    m->fullGC();
    m->fullGC();
    return m->getmemorytotal();
  }
};

#endif
