// The value stack, blocks, the write barrier and the root list.
#include <cstring>
#include <string>
#include <vector>

#include "heap_fixture.h"

using MemoryTest = HeapTest;

TEST_F(MemoryTest, StackGrowsOnThePushThatReachesCapacityMinusOne) {
  int cap = m->getstacktotal();
  int first = m->getstackused() + 1;
  for (int i = first; i <= cap - 2; i++) ASSERT_EQ(0, m->push(INTTOVAL(i)));
  EXPECT_EQ(cap, m->getstacktotal());
  ASSERT_EQ(0, m->push(INTTOVAL(cap - 1)));
  EXPECT_EQ(2 * cap, m->getstacktotal());
  EXPECT_EQ(cap - 1, m->getstackused());
  for (int i = 0; i <= cap - 1 - first; i++) EXPECT_EQ(INTTOVAL(cap - 1 - i), m->get(i));
  m->drop(cap - first);
  EXPECT_EQ(first - 1, m->getstackused());
}

TEST_F(MemoryTest, StackBoundFromTheSetting) {
  const int mib = STACK_WORDS_PER_MIB;
  struct Case {
    const char* setting;
    int words;
  } cases[] = {
      {nullptr, 128 * mib}, {"", 128 * mib},   {"abc", 128 * mib},       {"12x", 128 * mib},
      {" 4", 128 * mib},    {"-4", 128 * mib}, {"+4", 128 * mib},        {"0", 128 * mib},
      {"000", 128 * mib},   {"1", mib},        {"4", 4 * mib},           {"0256", 256 * mib},
      {"4096", 1 << 30},    {"4097", 1 << 30}, {"99999999999999999999", 1 << 30},
  };
  for (const Case& c : cases) EXPECT_EQ(c.words, Stack::boundwords(c.setting)) << (c.setting ? c.setting : "unset");
  EXPECT_EQ(128 * mib, m->stack.bound);  // a Memory starts with the default
}

// The stop of a failed growth is recorded instead of done, so that what the
// stack held is still there to look at.
namespace {
int boundstops = 0;
void recordstop(Memory*, int) { boundstops++; }
}  // namespace

TEST_F(MemoryTest, StackDoublesUpToItsBoundAndNoFurther) {
  std::string out;
  ABORTHOOK saved = nyd_aborthook;
  nyd_aborthook = recordstop;
  boundstops = 0;
  // 1000 words: 128, 256, 512, then 1000 exactly, not 1024.
  m->stack.bound = 1000;
  int first = m->getstackused() + 1;
  int k = 0, i = first;
  term->setmask(1);
  ::testing::internal::CaptureStderr();
  for (; i < 2000 && !(k = m->push(INTTOVAL(i))); i++) {
  }
  out = ::testing::internal::GetCapturedStderr();
  term->setmask(0);
  nyd_aborthook = saved;
  EXPECT_EQ(MTLERR_OM, k);
  EXPECT_EQ(999, i);  // the push that brought the depth to 999 = capacity - 1
  EXPECT_EQ(1000, m->getstacktotal());
  EXPECT_EQ("Stack : out of Stack Memory\n", out);
  EXPECT_EQ(1, boundstops);
  EXPECT_EQ(1, m->exitstatus);
  // The refused value is dropped; every value below it is kept.
  EXPECT_EQ(998, m->getstackused());
  for (int j = first; j <= 998; j++) ASSERT_EQ(INTTOVAL(j), m->stack.base[j]) << j;
  // A further push is refused in the same way, inside the array.
  boundstops = 0;
  nyd_aborthook = recordstop;
  EXPECT_EQ(MTLERR_OM, m->push(NIL));
  nyd_aborthook = saved;
  EXPECT_EQ(998, m->getstackused());
  EXPECT_EQ(1000, m->getstacktotal());
  EXPECT_EQ(1, boundstops);
  m->drop(998 - first + 1);
}

TEST_F(MemoryTest, DeftabShapes) {
  int depth = m->getstackused();
  ASSERT_EQ(0, m->deftab(0));
  EXPECT_EQ(depth + 1, m->getstackused());
  uint32_t t = VALTOPNT(m->get(0));
  EXPECT_EQ(TYPE_TAB, HEADERTYPE(t));
  EXPECT_EQ(0u, TABLEN(t));
  m->drop(1);

  m->push(INTTOVAL(7));  // a
  m->push(NIL);          // b
  ASSERT_EQ(0, m->deftab(2));
  EXPECT_EQ(depth + 1, m->getstackused());
  t = VALTOPNT(m->get(0));
  ASSERT_EQ(2u, TABLEN(t));
  EXPECT_EQ(INTTOVAL(7), TABGET(t, 0));
  EXPECT_EQ(NIL, TABGET(t, 1));
}

TEST_F(MemoryTest, ListBuiltWithDeftab) {
  for (int i = 1; i <= 3; i++) m->push(INTTOVAL(i));
  m->push(NIL);
  for (int i = 0; i < 3; i++) ASSERT_EQ(0, m->deftab(2));
  liveWords();  // the list survives collections while on the stack
  std::vector<int> seen;
  for (uint32_t w = m->get(0); w != NIL; w = TABGET(VALTOPNT(w), 1)) seen.push_back(VALTOINT(TABGET(VALTOPNT(w), 0)));
  EXPECT_EQ((std::vector<int>{1, 2, 3}), seen);
}

TEST_F(MemoryTest, StringLayouts) {
  struct Case {
    const char* text;
    uint32_t slots;
  } cases[] = {{"", 2}, {"abc", 2}, {"abcd", 3}, {"abcdefg", 3}, {"abcdefgh", 4}};
  for (const Case& c : cases) {
    ASSERT_EQ(0, m->pushstring(c.text));
    uint32_t s = VALTOPNT(m->pull());
    EXPECT_EQ(TYPE_BINARY, HEADERTYPE(s));
    EXPECT_EQ(c.slots, TABLEN(s)) << c.text;
    EXPECT_EQ(strlen(c.text), STRLEN(s));
    EXPECT_STREQ(c.text, STRSTART(s));
  }
  const char bytes[] = {'a', 0, 'b'};
  ASSERT_EQ(0, m->pushbinary(bytes, 3));
  uint32_t s = VALTOPNT(m->pull());
  EXPECT_EQ(3u, STRLEN(s));
  EXPECT_EQ(0, memcmp(bytes, STRSTART(s), 3));
  EXPECT_EQ(0, STRSTART(s)[3]);
}

TEST_F(MemoryTest, PointersAndExternalsStayOutOfValueSlots) {
  int object = 0;
  ASSERT_EQ(0, m->pushpnt(&object));
  uint32_t p = VALTOPNT(m->get(0));
  EXPECT_EQ(TYPE_BINARY, HEADERTYPE(p));
  EXPECT_EQ(&object, PNTBLOCKGET(p));
  ASSERT_EQ(0, m->pushExternal(&object, nullptr));
  uint32_t e = VALTOPNT(m->get(0));
  EXPECT_EQ(TYPE_EXT, HEADERTYPE(e));
  EXPECT_EQ(&object, EXTOBJ(e));
  EXPECT_EQ(nullptr, EXTFORGET(e));
}

TEST_F(MemoryTest, BarrierShadesWhiteBlocksOnce) {
  m->pushmallocClear(1);  // holder
  m->pushmallocClear(1);  // target
  liveWords();            // both survive and are white now
  uint32_t holder = VALTOPNT(m->get(1)), target = VALTOPNT(m->get(0));
  ASSERT_EQ(GC_WHITE, BLOCK(target)[HEADER_GC]);
  uint32_t head = m->graylist;

  m->tabset(holder, 0, PNTTOVAL(target));
  EXPECT_EQ(target, m->graylist);
  EXPECT_EQ(head, BLOCK(target)[HEADER_GC]);

  m->stackset(m->getslot(0), PNTTOVAL(target));  // already gray: nothing changes
  m->tabset(holder, 0, PNTTOVAL(target));
  EXPECT_EQ(target, m->graylist);
  EXPECT_EQ(head, BLOCK(target)[HEADER_GC]);

  // Integers, floats and nil never shade.
  uint32_t before = m->graylist;
  for (uint32_t w : {NIL, INTTOVAL(5), 0x3F800000u, 0u}) m->tabset(holder, 0, w);
  EXPECT_EQ(before, m->graylist);
}

TEST_F(MemoryTest, BarrierLeavesBlackBlocks) {
  m->pushmallocClear(1);
  uint32_t t = VALTOPNT(m->get(0));
  liveWords();  // white now, and off the gray list
  BLOCK(t)[HEADER_GC] = GC_BLACK;
  uint32_t head = m->graylist;
  m->push(PNTTOVAL(t));
  EXPECT_EQ(head, m->graylist);
  EXPECT_EQ(GC_BLACK, BLOCK(t)[HEADER_GC]);
  BLOCK(t)[HEADER_GC] = GC_WHITE;  // let the sweep see a consistent block
  m->fullGC();
}

TEST_F(MemoryTest, RootsKeepBlocksAlive) {
  int depth = m->getstackused();
  uint32_t oldroot = m->root;
  uint32_t a = m->mallocClear(1);
  ASSERT_EQ(0, m->addroot(a));
  uint32_t b = m->mallocClear(1);
  ASSERT_EQ(0, m->addroot(b));
  EXPECT_EQ(depth, m->getstackused());
  int live = liveWords();
  EXPECT_EQ(TYPE_TAB, HEADERTYPE(a));
  EXPECT_EQ(TYPE_TAB, HEADERTYPE(b));

  m->removeroot(a + 4);  // not on the list: nothing happens
  EXPECT_EQ(live, liveWords());
  m->removeroot(b);  // the head cell: the head moves on
  EXPECT_EQ(PNTTOVAL(a), TABGET(VALTOPNT(m->root), 0));
  EXPECT_EQ(live - (4 + 5), liveWords());  // b (one slot) and its cell (two) are gone
  m->removeroot(a);
  EXPECT_EQ(oldroot, m->root);
}

TEST_F(MemoryTest, ErrorNames) {
  struct {
    int code;
    const char* text;
  } cases[] = {{-1, "Out of memory"},
               {-2, "Unknown Operand"},
               {-3, "Division by zero"},
               {-4, "Bad implementation on 'return'"},
               {-5, "No function defined"},
               {-6, "Syntax error"},
               {-7, "Typechecking error"},
               {-8, "Application aborted"},
               {0, "Unknown error"},
               {-9, "Unknown error"},
               {1, "Unknown error"}};
  for (auto& c : cases) EXPECT_STREQ(c.text, Memory::errorname(c.code)) << c.code;
}

TEST_F(MemoryTest, AllocationFailuresAnswerNullOrMinusOne) {
  EXPECT_EQ(0u, m->malloc(-1, TYPE_TAB));
  EXPECT_EQ(0u, m->malloc(1 << 30, TYPE_TAB));
  EXPECT_EQ(-1, m->pushmalloc(-5, TYPE_BINARY));
  EXPECT_EQ(-1, m->pushnosrc(-1));
  // Fill the arena with huge raw blocks (only their headers are touched).
  int depth = m->getstackused();
  int pushed = 0;
  while (m->pushmalloc((1 << 28) - 8, TYPE_BINARY) == 0) pushed++;
  EXPECT_GE(pushed, 2);
  EXPECT_LE(pushed, 4);
  EXPECT_EQ(depth + pushed, m->getstackused());
  m->drop(pushed);
}

// With more than half the arena in use, the pace's next collection lies
// beyond the arena: a block the arena refuses first gets the garbage
// collected. Raw blocks: only their headers are touched.
TEST_F(MemoryTest, AFullArenaCollectsBeforeItRefuses) {
  // The stress mode collects before every allocation anyway, and poisons
  // what it frees: a gigabyte at each step.
  if (m->stressmode()) GTEST_SKIP() << "the stress mode collects at every allocation";
  const int gib = 1 << 28;  // the words of a GiB
  ASSERT_EQ(0, m->pushmalloc(2 * gib + gib / 8, TYPE_BINARY));  // 2.125 GiB kept
  for (int i = 0; i < 4; i++) EXPECT_NE(0u, m->malloc(gib - 8, TYPE_BINARY)) << "garbage block " << i;
  m->drop(1);
}

TEST_F(MemoryTest, StopEmptiesEverything) {
  m->pushstring("kept only by the stack");
  ASSERT_EQ(0, m->addroot(m->mallocClear(3)));
  m->stop();
  EXPECT_EQ(0, m->getstackused());
  EXPECT_EQ(0, m->getmemorytotal());
  EXPECT_EQ(NIL, m->root);
  EXPECT_EQ(1, m->stopped);
  ASSERT_EQ(0, m->push(INTTOVAL(1)));
  EXPECT_EQ(1, m->getstackused());
  m->pushmallocClear(2);
  EXPECT_EQ(5, m->getmemorytotal());
}
