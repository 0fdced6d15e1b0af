// nydwin's timer table driven through its seam: a tick count of the test's
// own and a multimedia timer that only records its starts and stops, so
// that nothing waits. Then the natives over the real library, and one real
// multimedia timer.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "hostio_fixture.h"
#include "unx_timer.h"
#include "win_timertable.h"
#include "winhook.h"

namespace {

uint32_t now = 0;
std::vector<int> starts;  // periods of the multimedia timers started
int stops = 0;
bool refuse = false;

uint32_t faketicks() { return now; }
unsigned fakestart(TimerTable*, int period, unsigned) {
  if (refuse) return 0;
  starts.push_back(period);
  return static_cast<unsigned>(starts.size());
}
void fakestop(unsigned) { stops++; }

void seam(TimerTable* t) {
  t->ticks = faketicks;
  t->mmstart = fakestart;
  t->mmstop = fakestop;
}

// Each call of a timer: (slot, tick count).
std::vector<std::pair<int, uint32_t>> calls;
int record(int slot, void*) {
  calls.push_back({slot, now});
  return 0;
}

class TimerTableTest : public ::testing::Test {
 protected:
  TimerTable t;
  void SetUp() override {
    now = 1000;
    starts.clear();
    stops = 0;
    refuse = false;
    calls.clear();
    seam(&t);
  }
  // One poll of the multimedia timer at the given tick count.
  void poll(uint32_t at) {
    now = at;
    ASSERT_EQ(1, t.tick());
    t.timer_doevents();
  }
};

TEST_F(TimerTableTest, PollingPeriodIsAnEighthOfTheShortest) {
  struct Case {
    int period, poll;
  } cases[] = {{3, 10}, {50, 10}, {79, 10}, {80, 10}, {1000, 125}, {80008, 10000}, {100000, 10000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.period);
    starts.clear();
    int id = t.timer_create(c.period, nullptr, record);
    ASSERT_LE(0, id);
    EXPECT_EQ(c.poll, t.mm_period());
    EXPECT_EQ(std::vector<int>{c.poll}, starts);
    EXPECT_EQ(0, t.timer_delete(id));
  }
  EXPECT_EQ(-1, t.mm_period());
}

TEST_F(TimerTableTest, RestartsOnlyWhenThePollingPeriodChanges) {
  int slow = t.timer_create(1000, nullptr, record);
  int slow2 = t.timer_create(2000, nullptr, record);
  EXPECT_EQ(std::vector<int>{125}, starts);
  int fast = t.timer_create(20, nullptr, record);
  EXPECT_EQ((std::vector<int>{125, 10}), starts);
  EXPECT_EQ(1, stops);
  EXPECT_EQ(0, t.timer_delete(fast));
  EXPECT_EQ((std::vector<int>{125, 10, 125}), starts);
  EXPECT_EQ(0, t.timer_delete(slow2));
  EXPECT_EQ(3u, starts.size());
  EXPECT_EQ(2, stops);
  EXPECT_EQ(0, t.timer_delete(slow));
  EXPECT_EQ(3, stops);
  EXPECT_EQ(0, t.mmperiod);
  EXPECT_EQ(0, t.slots);
}

TEST_F(TimerTableTest, RefusalsAndAFullTable) {
  EXPECT_EQ(-1, t.timer_create(0, nullptr, record));
  EXPECT_EQ(-1, t.timer_create(-5, nullptr, record));
  EXPECT_EQ(-1, t.timer_create(100, nullptr, nullptr));
  EXPECT_EQ(-1, t.timer_delete(-1));
  EXPECT_EQ(-1, t.timer_delete(TimerTable::CAPACITY));
  for (int i = 0; i < TimerTable::CAPACITY; i++) ASSERT_EQ(i, t.timer_create(1000, nullptr, record));
  EXPECT_EQ(-1, t.timer_create(1000, nullptr, record));
  // A freed slot below the top is taken first, with a new serial.
  int serial = t.serial[7];
  EXPECT_EQ(0, t.timer_delete(7));
  EXPECT_EQ(7, t.timer_create(1000, nullptr, record));
  EXPECT_NE(serial, t.serial[7]);
  // Freeing the top lowers the slots in use past every free slot.
  for (int i = TimerTable::CAPACITY - 1; i >= 10; i--) t.timer_delete(i);
  t.timer_delete(8);
  t.timer_delete(9);
  EXPECT_EQ(8, t.slots);
}

// A timer that no multimedia timer would serve is not made; a refused
// restart leaves the running multimedia timer polling, and the next create
// or delete tries again.
TEST_F(TimerTableTest, ARefusedMultimediaTimerMakesNoTimerThatNeverFires) {
  refuse = true;
  EXPECT_EQ(-1, t.timer_create(1000, nullptr, record));
  EXPECT_EQ(0, t.mmperiod);
  EXPECT_EQ(0, t.slots);
  refuse = false;
  int slow = t.timer_create(1000, nullptr, record);
  ASSERT_LE(0, slow);
  EXPECT_EQ(125, t.mmperiod);
  refuse = true;
  int fast = t.timer_create(20, nullptr, record);  // served at 125 ms, late
  ASSERT_LE(0, fast);
  EXPECT_EQ(125, t.mmperiod);
  EXPECT_EQ(0, stops);
  refuse = false;
  EXPECT_EQ(0, t.timer_delete(slow));  // now 10 ms
  EXPECT_EQ((std::vector<int>{125, 10}), starts);
  EXPECT_EQ(1, stops);
  EXPECT_EQ(10, t.mmperiod);
  t.timer_delete(fast);
  EXPECT_EQ(0, t.mmperiod);
}

TEST_F(TimerTableTest, DeadlinesOnTheGridOneCallPerPoll) {
  int id = t.timer_create(100, nullptr, record);  // due at 1100
  poll(1098);
  EXPECT_TRUE(calls.empty());
  poll(1099);  // a deadline 1 ms ahead counts as due
  ASSERT_EQ(1u, calls.size());
  EXPECT_EQ(1200u, t.deadline[id]);
  // A main thread blocked for several periods: one call, and the next
  // deadline is the first of the grid after the poll.
  poll(1555);
  EXPECT_EQ(2u, calls.size());
  EXPECT_EQ(1600u, t.deadline[id]);
  poll(1560);
  EXPECT_EQ(2u, calls.size());
}

TEST_F(TimerTableTest, TheTickCountWraps) {
  now = 0xFFFFFFF0u;
  int id = t.timer_create(50, nullptr, record);  // due at 34 after the wrap
  poll(0xFFFFFFFFu);
  poll(20);
  EXPECT_TRUE(calls.empty());
  poll(40);
  ASSERT_EQ(1u, calls.size());
  EXPECT_EQ(84u, t.deadline[id]);
}

// A callback that stops its own timer and starts another, which takes the
// same slot: the new timer keeps its own first deadline.
int restarted = -1;
TimerTable* current = nullptr;
int restart(int slot, void*) {
  calls.push_back({slot, now});
  current->timer_delete(slot);
  restarted = current->timer_create(100, nullptr, record);
  return 0;
}

TEST_F(TimerTableTest, ACallbackRestartingIntoItsOwnSlot) {
  current = &t;
  int id = t.timer_create(50, nullptr, restart);
  poll(1060);
  ASSERT_EQ(id, restarted);
  EXPECT_EQ(1u, calls.size());  // not called again in the same pass
  EXPECT_EQ(1160u, t.deadline[id]);
  poll(1100);
  EXPECT_EQ(1u, calls.size());
  poll(1160);
  EXPECT_EQ(2u, calls.size());
  EXPECT_EQ(1260u, t.deadline[id]);
}

// One message waits at most: ticks post nothing until the pass is over.
TEST_F(TimerTableTest, OnePendingMessage) {
  EXPECT_EQ(1, t.tick());
  EXPECT_EQ(0, t.tick());
  t.timer_doevents();
  EXPECT_EQ(1, t.tick());
}

// The natives over the library as nydwin registers it, its table on the
// seam.
class WinTimerNatives : public HostIoTest {
 protected:
  Timer* timer() {
    uint32_t rec = VALTOPNT(sysvalue("timerStart"));
    return static_cast<Timer*>(m->getcontext(VALTOINT(TABGET(rec, FUN_GLOBALS))));
  }
};

TEST_F(WinTimerNatives, MessageNumbersAndTheFullTable) {
  Timer* tm = timer();
  EXPECT_EQ(1024, tm->table->msg);
  EXPECT_NE(0u, tm->table->hwnd);
  now = 1000;
  starts.clear();
  seam(tm->table);
  for (uint32_t ms : {I(0), I(-5), NIL}) EXPECT_EQ(NIL, call("timerStart", {ms, NIL}));
  // The table filled outside the language but for the last slot.
  for (int i = 0; i < TimerTable::CAPACITY - 1; i++) ASSERT_EQ(i, tm->table->timer_create(1000, nullptr, record));
  uint32_t last = callnative("timerStart", {I(1000), NIL});
  ASSERT_NE(NIL, last);
  EXPECT_EQ(I(TimerTable::CAPACITY - 1), TABGET(VALTOPNT(last), TIMER_ID));
  EXPECT_EQ(NIL, call("timerStart", {I(1000), NIL}));  // the 4097th
  EXPECT_EQ(last, call("timerStop", {last}));
  EXPECT_EQ(NIL, TABGET(VALTOPNT(last), TIMER_ID));
  m->drop(1);
  for (int i = 0; i < TimerTable::CAPACITY - 1; i++) tm->table->timer_delete(i);
  EXPECT_EQ(0, tm->table->mmperiod);
}

// The real multimedia timer and the message loop: a timer of 20 ms keeps
// ticking until it is stopped.
TEST_F(WinTimerNatives, ARealTimerTicks) {
  Timer* tm = timer();
  uint32_t t = callnative("timerStart", {I(20), NIL});
  ASSERT_NE(NIL, t);
  EXPECT_EQ(10, tm->table->mmperiod);
  // Its deadline passes, and the message comes (bounded wait).
  uint32_t deadline = tm->table->deadline[VALTOINT(TABGET(VALTOPNT(t), TIMER_ID))];
  DWORD end = GetTickCount() + 5000;
  while (tm->table->deadline[VALTOINT(TABGET(VALTOPNT(t), TIMER_ID))] == deadline && GetTickCount() < end) {
    MSG msg;
    if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    else Sleep(1);
  }
  EXPECT_NE(deadline, tm->table->deadline[VALTOINT(TABGET(VALTOPNT(t), TIMER_ID))]);
  EXPECT_EQ(t, call("timerStop", {t}));
  EXPECT_EQ(0, tm->table->mmperiod);
  m->drop(1);
}

}  // namespace
