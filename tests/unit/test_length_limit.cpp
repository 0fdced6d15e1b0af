// No string is longer than the largest int: a native asked for one fails as
// for bad input (nil, a warning naming it) and the run goes on; buffers that
// grew to serve one call give the memory back when it ends.
#include <random>
#include <string>

#include "compile_harness.h"
#include "memory.h"
#include "prodbuffer.h"

namespace {

class LengthLimitTest : public CompileTest {
 protected:
  // Runs main of the last package with the arguments; its result, and the
  // warnings printed on the way in *warnings.
  uint32_t runmain(std::initializer_list<uint32_t> args, std::string* warnings) {
    int depth = m->getstackused();
    for (uint32_t a : args) EXPECT_EQ(0, m->push(a));
    EXPECT_EQ(0, m->push(fn("main")));
    int k = -100;
    *warnings = withoutgc(messages(2, [&] { k = in->go(); }));
    EXPECT_EQ(0, k);
    if (k) return 0xDEAD;
    EXPECT_EQ(depth + 1, m->getstackused());
    return m->pull();
  }
  uint32_t S(const std::string& s) {
    EXPECT_EQ(0, m->pushbinary(s.data(), static_cast<int>(s.size())));
    return m->pull();  // arguments are pushed again at once, before any allocation
  }
};

TEST_F(LengthLimitTest, MemoryRefusesLongStringsBeforeAllocating) {
  int heap = m->getmemorytotal(), depth = m->getstackused();
  EXPECT_EQ(MTLERR_LENGTH, m->pushnosrc(MAX_LENGTH + 1));
  EXPECT_EQ(MTLERR_LENGTH, m->pushbinary("", MAX_LENGTH + 1));
  EXPECT_EQ(0u, m->storenosrc(MAX_LENGTH + 1));
  EXPECT_EQ(0u, m->storebinary("", MAX_LENGTH + 1));
  EXPECT_EQ(depth, m->getstackused());
  EXPECT_EQ(heap, m->getmemorytotal());
}

// 64 KB zero bytes with each zero byte replaced by the 64 KB: 4 GB asked
// for. The answer is nil, directly and through a function value, and what
// follows still runs.
TEST_F(LengthLimitTest, NativePastTheLimitAnswersNilWithAWarning) {
  OK("fun big = bufToS bufNew 65536;;\n"
     "fun blow x = strreplace x ctoa 0 x;;\n"
     "fun main = [(blow big) (call #strreplace [big ctoa 0 big]) (strlen strreplace \"abc\" \"b\" \"xy\")];;");
  std::string warnings;
  uint32_t r = runmain({}, &warnings);
  ASSERT_TRUE(ISVALPNT(r));
  EXPECT_EQ(NIL, TABGET(VALTOPNT(r), 0));
  EXPECT_EQ(NIL, TABGET(VALTOPNT(r), 1));
  EXPECT_EQ(INTTOVAL(4), TABGET(VALTOPNT(r), 2));
  EXPECT_EQ(
      "strreplace : result longer than 1073741823 bytes\n"
      "strreplace : result longer than 1073741823 bytes\n",
      warnings);
}

// The scratch buffer that zip filled with 300 KB is back to a modest size
// once the call has ended.
TEST_F(LengthLimitTest, ScratchBufferShrinksAfterTheCall) {
  OK("fun main s = strlen zip s;;");
  std::mt19937 rng(3);
  std::string s;
  for (int i = 0; i < 300000; i++) s += static_cast<char>(rng() & 255);
  std::string warnings;
  EXPECT_EQ(INTTOVAL(300001), runmain({S(s)}, &warnings));  // random bytes: the stored form
  EXPECT_LE(in->output->getcapacity(), PRODBUFFER_KEEP);
  s.assign(300000, 'a');
  uint32_t r = runmain({S(s)}, &warnings);
  EXPECT_LT(VALTOINT(r), 3000);
  EXPECT_LE(in->output->getcapacity(), PRODBUFFER_KEEP);
}

// A shared buffer that grew past what it keeps shrinks, keeping its bytes
// when they fit and dropping them otherwise.
TEST(ProdbufferTrim, GivesBackWhatGrewPastTheKeep) {
  Prodbuffer b;
  b.addstr("abc", 3);
  b.trim(256);  // no larger than the keep: untouched
  EXPECT_EQ(128, b.getcapacity());
  std::string big(5000, 'x');
  b.addstr(big.data(), 5000);
  EXPECT_EQ(8192, b.getcapacity());
  b.trim(256);
  EXPECT_EQ(256, b.getcapacity());
  EXPECT_EQ(0, b.getsize());
  b.addstr("abc", 3);
  b.addstr(big.data(), 300);
  b.cut(3);
  b.trim(128);
  EXPECT_EQ(128, b.getcapacity());
  EXPECT_EQ("abc", std::string(b.getstart(), 3));
}

}  // namespace
