// The incremental collector: phases, pace, survival rules, forget functions
// and the statistics line.
#include <string>

#include "heap_fixture.h"

class CollectorTest : public HeapTest {
 protected:
  // Runs single steps until the phase is `phase`.
  void stepTo(int phase) {
    for (int i = 0; i < 10000000 && m->gcphase != phase; i++) m->incGC(0);
    ASSERT_EQ(phase, m->gcphase);
  }
  bool isFree(uint32_t addr) { return (BLOCK(addr)[HEADER_SIZETYPE] & 3) == Arena::FREE_KIND; }
};

TEST_F(CollectorTest, PaceFormula) {
  struct Case {
    int pace, work, freed, newpace;
  } cases[] = {
      {20, 0, 0, 31},        // nothing freed: t = 2 x pace = 40
      {20, 800, 10, 21},     // t = 800 / 40 = 20
      {1000, 0, 0, 1001},    // t = 2000 clamped to 1000
      {1, 0, 5, 2},          // t = 0 clamped to 1
      {1000, 99999, 1, 1001} // t clamped to 1000
  };
  for (const Case& c : cases) {
    m->fullGC();
    m->gcphase = 2;
    m->listsweep = 0;
    m->gcwork = 0;
    m->gcfreed = c.freed;
    m->pace = c.pace;
    m->incGC(c.work);  // adds the budget to the work, then ends the cycle
    EXPECT_EQ(c.newpace, m->pace) << c.pace << " " << c.work << " " << c.freed;
    EXPECT_EQ(0, m->gcphase);
  }
}

TEST_F(CollectorTest, StartingBudgetIsNotCounted) {
  m->fullGC();
  m->incGC(500);
  EXPECT_EQ(1, m->gcphase);
  EXPECT_EQ(0, m->gcwork);
  m->incGC(7);
  EXPECT_EQ(7, m->gcwork);
  m->fullGC();
}

TEST_F(CollectorTest, FullGCRunsOneCycleOrFinishesTheCurrentOne) {
  if (m->stressmode()) GTEST_SKIP() << "stress collections add cycles";
  m->fullGC();
  int cycles = m->getstatgc();
  m->fullGC();  // phase 0: one whole cycle
  EXPECT_EQ(cycles + 1, m->getstatgc());
  m->pushmallocClear(1);
  stepTo(2);
  m->fullGC();  // phase 2: only the rest of the sweep
  EXPECT_EQ(cycles + 2, m->getstatgc());
  EXPECT_EQ(0, m->gcphase);
}

TEST_F(CollectorTest, UnreachableBlocksAreFreedAndCounted) {
  if (m->stressmode()) GTEST_SKIP() << "stress collections free the garbage at once";
  int base = liveWords();
  for (int i = 0; i < 100; i++) m->mallocClear(3);  // garbage, 6 words each
  EXPECT_EQ(base + 600, m->getmemorytotal());
  m->fullGC();  // the garbage is gray (newborn): it survives this cycle
  m->fullGC();  // and goes in this one
  EXPECT_EQ(base, m->getmemorytotal());
  EXPECT_EQ(base, m->getmemoryused());
}

// A block born while tracing is blackened by that trace and freed by the next
// cycle; one born while sweeping stays gray into the next cycle, which
// blackens it, so it goes one cycle later.
TEST_F(CollectorTest, BlockBornDuringTracingOrSweepingSurvivesItsCycle) {
  struct Case {
    int phase, cyclesToFree;
  } cases[] = {{1, 1}, {2, 2}};
  if (m->stressmode()) GTEST_SKIP() << "stress collections run inside the allocation";
  for (const Case& c : cases) {
    m->fullGC();
    m->mallocClear(1);  // some garbage to sweep
    m->fullGC();
    m->incGC(0);  // phase 1
    stepTo(c.phase);
    uint32_t born = m->mallocClear(2);  // unreachable from the start
    m->fullGC();                        // ends the cycle under way
    EXPECT_FALSE(isFree(born)) << "phase " << c.phase;
    for (int i = 1; i < c.cyclesToFree; i++) {
      m->fullGC();
      EXPECT_FALSE(isFree(born)) << "phase " << c.phase;
    }
    m->fullGC();
    EXPECT_TRUE(isFree(born)) << "phase " << c.phase;
  }
}

TEST_F(CollectorTest, BlockShadedDuringSweepSurvivesAndStaysGray) {
  m->pushmallocClear(1);  // holder, reachable
  uint32_t holder = VALTOPNT(m->get(0));
  uint32_t target = m->mallocClear(1);
  m->tabset(holder, 0, PNTTOVAL(target));
  m->fullGC();
  m->fullGC();  // both white now
  m->tabset(holder, 0, NIL);
  m->incGC(0);
  stepTo(2);  // target is white and about to be swept
  m->tabset(holder, 0, PNTTOVAL(target));  // shade it mid-sweep
  uint32_t link = BLOCK(target)[HEADER_GC];
  EXPECT_NE(GC_WHITE, link);
  stepTo(0);
  EXPECT_EQ(TYPE_TAB, HEADERTYPE(target));
  EXPECT_NE(GC_WHITE, BLOCK(target)[HEADER_GC]);  // still gray into the next cycle
  EXPECT_NE(GC_BLACK, BLOCK(target)[HEADER_GC]);
}

static int forgetCalls;
static void* forgetLast;
static void countingForget(Memory*, void* obj) {
  forgetCalls++;
  forgetLast = obj;
}

TEST_F(CollectorTest, ForgetFunctionsRunExactlyOnce) {
  static int objectA, objectB;
  forgetCalls = 0;
  m->mallocExternal(&objectA, countingForget);  // garbage
  m->pushExternal(&objectB, countingForget);    // kept, then destroyed by hand
  uint32_t kept = VALTOPNT(m->get(0));
  m->mallocExternal(&objectB, nullptr);  // no forget function: freed silently
  liveWords();
  EXPECT_EQ(1, forgetCalls);
  EXPECT_EQ(&objectA, forgetLast);

  EXTSETOBJ(kept, nullptr);  // what a destroy native does
  m->drop(1);
  liveWords();
  liveWords();
  EXPECT_EQ(2, forgetCalls);
  EXPECT_EQ(nullptr, forgetLast);
}

TEST_F(CollectorTest, StopRunsEveryForget) {
  static int object;
  forgetCalls = 0;
  m->pushExternal(&object, countingForget);
  ASSERT_EQ(0, m->addroot(m->mallocExternal(&object, countingForget)));
  m->stop();
  EXPECT_EQ(2, forgetCalls);
  EXPECT_EQ(0, m->getmemorytotal());
}

// The statistics line comes once per cycle: a trace, which the mask a
// terminal starts with leaves out.
TEST_F(CollectorTest, StatisticsLineIsATrace) {
  if (m->stressmode()) GTEST_SKIP() << "stress collections print no statistics";
  struct Case {
    int mask;
    bool printed;
  } cases[] = {{TERM_STARTMASK, false}, {1, false}, {TERM_TRACES, true}, {-1, true}};
  for (const Case& c : cases) {
    term->setmask(c.mask);
    testing::internal::CaptureStderr();
    m->fullGC();
    std::string out = testing::internal::GetCapturedStderr();
    term->setmask(0);
    // nydwin's full collections announce themselves first, also a trace.
    EXPECT_EQ(c.printed, out.find("#GC : (") != std::string::npos) << c.mask << ": " << out;
  }
}

// The statistics line switches from k to M at 262144 heap words.
TEST_F(CollectorTest, StatisticsLineUnits) {
  if (m->stressmode()) GTEST_SKIP() << "stress collections print no statistics";
  struct Case {
    int words;
    const char* unit;
  } cases[] = {{262144, " 1M "}, {262143, " 1023k "}};
  for (const Case& c : cases) {
    int live = liveWords();
    int slots = c.words - live - HEADER_LENGTH;
    ASSERT_GT(slots, 0);
    m->pushmalloc(slots, TYPE_BINARY);
    ASSERT_EQ(c.words, m->getmemorytotal());
    term->setmask(TERM_TRACES);
    testing::internal::CaptureStderr();
    m->fullGC();
    std::string out = testing::internal::GetCapturedStderr();
    term->setmask(0);
    EXPECT_NE(std::string::npos, out.find("#GC : (")) << out;
    EXPECT_NE(std::string::npos, out.find(c.unit)) << out;
    EXPECT_NE(std::string::npos, out.find(" 100%\n")) << out;
    m->drop(1);
  }
}
