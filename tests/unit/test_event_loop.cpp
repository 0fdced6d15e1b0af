// The event loop: descriptors through real pipes and sockets, timers on a
// fake clock that the fake wait moves forward.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "heap_fixture.h"
#include "unx_hook.h"
#include "util.h"
#include "winutil.h"

namespace {

// ---- fake platform ----

uint32_t fakenow;
std::vector<int> waits;  // time-outs asked of the wait
int waitresult;          // what the fake wait answers
bool waitadvances;       // whether the fake wait moves the clock by its time-out

uint32_t fakeclock() { return fakenow; }

int fakewait(HostWaitFd* fds, int n, int timeoutms) {
  waits.push_back(timeoutms);
  for (int i = 0; i < n; i++) fds[i].ready = 0;
  if (waitadvances && timeoutms > 0) fakenow += static_cast<uint32_t>(timeoutms);
  return waitresult;
}

// The real wait, but never blocking for good, so a fault fails a test
// instead of hanging it.
int cappedwait(HostWaitFd* fds, int n, int timeoutms) { return host_wait(fds, n, timeoutms < 0 ? 2000 : timeoutms); }

// ---- callbacks: every call is logged ----

struct Call {
  int who;  // timer id or descriptor
  int event;
  uint32_t at;
  bool operator==(const Call& o) const { return who == o.who && event == o.event && at == o.at; }
};
std::ostream& operator<<(std::ostream& os, const Call& c) {
  return os << "{" << c.who << "," << c.event << ",@" << c.at << "}";
}

struct Loop;
// What a callback does besides logging.
struct Action {
  Loop* loop = nullptr;
  int deletefd = 0;                    // fd_delete this descriptor
  int deletetimer = -1;                // timer_delete this id
  int createfd = 0;                    // fd_create this descriptor for reading
  void (*extra)(Action*) = nullptr;
};

struct Loop {
  Unxhook* u;
  std::vector<Call> calls;
};

int logfd(int fd, void* user, int event);

void act(Action* a) {
  Unxhook* u = a->loop->u;
  if (a->deletefd) u->fd_delete(a->deletefd);
  if (a->deletetimer >= 0) u->timer_delete(a->deletetimer);
  if (a->createfd) u->fd_create(a->createfd, a, logfd, UNX_READ);
  if (a->extra) a->extra(a);
}

int logfd(int fd, void* user, int event) {
  Action* a = static_cast<Action*>(user);
  a->loop->calls.push_back({fd, event, 0});
  act(a);
  return 0;
}

int logtimer(int id, void* user) {
  Action* a = static_cast<Action*>(user);
  a->loop->calls.push_back({id, 0, a->loop->u->timeMs()});
  act(a);
  return 0;
}

class EventLoop : public ::testing::Test {
 protected:
  Loop loop;
  Unxhook* u = nullptr;
  std::vector<int> openfds;
  static constexpr uint32_t T0 = 0xFFFFFFE0u;  // deadlines soon wrap past 2^32

  void SetUp() override {
    u = new Unxhook();
    loop.u = u;
    fakenow = T0;
    waits.clear();
    waitresult = 0;
    waitadvances = true;
    u->clock = fakeclock;
    u->waitfds = fakewait;
  }
  void TearDown() override {
    delete u;
    for (int fd : openfds) close(fd);
  }
  Action* action() {
    actions.push_back(Action());
    actions.back().loop = &loop;
    return &actions.back();
  }
  void pipewith(int fds[2], const char* bytes) {
    ASSERT_EQ(0, pipe(fds));
    openfds.push_back(fds[0]);
    openfds.push_back(fds[1]);
    if (bytes) {
      ASSERT_EQ(static_cast<ssize_t>(strlen(bytes)), write(fds[1], bytes, strlen(bytes)));
    }
  }
  // A socket with bytes waiting: ready for reading and writing at once.
  int bothready() {
    int sv[2];
    EXPECT_EQ(0, socketpair(AF_UNIX, SOCK_STREAM, 0, sv));
    openfds.push_back(sv[0]);
    openfds.push_back(sv[1]);
    EXPECT_EQ(1, write(sv[1], "x", 1));
    return sv[0];
  }
  void realwait() { u->waitfds = cappedwait; }
  std::vector<Call> timercalls(int passes) {
    for (int i = 0; i < passes; i++) EXPECT_EQ(0, u->nextevents());
    return loop.calls;
  }

 private:
  std::deque<Action> actions;
};

// ---- timers ----

TEST_F(EventLoop, TimerPeriodsAreCheckedAndRaisedToTenMs) {
  struct Case {
    int period;
    int stored;  // -1: refused
  };
  const Case cases[] = {{0, -1}, {-5, -1}, {1, 10}, {3, 10}, {10, 10}, {250, 250}};
  for (const Case& c : cases) {
    int id = u->timer_create(c.period, action(), logtimer);
    if (c.stored < 0) {
      EXPECT_EQ(-1, id) << c.period;
      continue;
    }
    ASSERT_GE(id, 0) << c.period;
    EXPECT_EQ(c.stored, u->timers[id].period);
    EXPECT_EQ(T0 + static_cast<uint32_t>(c.stored), u->timers[id].deadline);
    u->timer_delete(id);
  }
  EXPECT_EQ(-1, u->timer_create(10, action(), nullptr));
  EXPECT_EQ(0, u->ntimers);
}

TEST_F(EventLoop, ShortTimerFiresEveryTenMsAcrossTheClockWrap) {
  int id = u->timer_create(3, action(), logtimer);
  std::vector<Call> want = {{id, 0, T0 + 10}, {id, 0, T0 + 20}, {id, 0, T0 + 30}, {id, 0, T0 + 40}};
  EXPECT_EQ(want, timercalls(4));
  EXPECT_EQ(std::vector<int>({10, 10, 10, 10}), waits);
}

TEST_F(EventLoop, WaitLastsUntilTheEarliestDeadlineButAtLeastTenMs) {
  u->timer_create(50, action(), logtimer);  // id 0
  u->timer_create(30, action(), logtimer);  // id 1
  std::vector<Call> want = {{1, 0, T0 + 30}, {0, 0, T0 + 50}, {1, 0, T0 + 60}};
  EXPECT_EQ(want, timercalls(3));
  EXPECT_EQ(std::vector<int>({30, 20, 10}), waits);
  // An overdue timer still waits 10 ms.
  fakenow += 500;
  waits.clear();
  waitadvances = false;
  EXPECT_EQ(0, u->nextevents());
  EXPECT_EQ(std::vector<int>({10}), waits);
}

TEST_F(EventLoop, LateTimerSkipsMissedPeriods) {
  int id = u->timer_create(10, action(), logtimer);
  waitadvances = false;
  fakenow = T0 + 10 + 35;  // the callback runs 35 ms late
  EXPECT_EQ(0, u->nextevents());
  EXPECT_EQ(1u, loop.calls.size());  // once, not once per missed period
  EXPECT_EQ(T0 + 50, u->timers[id].deadline);
  EXPECT_EQ(0, u->nextevents());
  EXPECT_EQ(1u, loop.calls.size());
}

TEST_F(EventLoop, TimerDueOneMsAfterTheWaitFiresInThisPass) {
  struct Case {
    uint32_t before;  // ms before the deadline when the pass ends
    bool fires;
  };
  const Case cases[] = {{0, true}, {1, true}, {2, false}};
  for (const Case& c : cases) {
    loop.calls.clear();
    fakenow = T0;
    int id = u->timer_create(100, action(), logtimer);
    waitadvances = false;
    fakenow = T0 + 100 - c.before;
    EXPECT_EQ(0, u->nextevents());
    EXPECT_EQ(c.fires ? 1u : 0u, loop.calls.size()) << c.before;
    u->timer_delete(id);
  }
}

TEST_F(EventLoop, TimerDeletedByACallbackIsNotAdvancedOrFired) {
  Action* a0 = action();
  Action* a1 = action();
  int id0 = u->timer_create(20, a0, logtimer);
  int id1 = u->timer_create(20, a1, logtimer);
  int id2 = u->timer_create(20, action(), logtimer);
  a0->deletetimer = id1;  // a higher id due in the same pass
  a1->deletetimer = id1;
  Action* self = action();
  int id3 = u->timer_create(20, self, logtimer);
  self->deletetimer = id3;  // deletes itself
  EXPECT_EQ(0, u->nextevents());
  std::vector<Call> want = {{id0, 0, T0 + 20}, {id2, 0, T0 + 20}, {id3, 0, T0 + 20}};
  EXPECT_EQ(want, loop.calls);
  EXPECT_EQ(0, u->timers[id1].period);
  EXPECT_EQ(0, u->timers[id3].period);
  EXPECT_EQ(3, u->ntimers);  // id 3 trimmed, id 1 a hole below id 2
  EXPECT_EQ(T0 + 40, u->timers[id0].deadline);
}

TEST_F(EventLoop, TimerCreatedByACallbackIsSeenButNotDueYet) {
  Action* a = action();
  a->extra = [](Action* self) {
    self->extra = nullptr;  // only once
    self->loop->u->timer_create(10, self, logtimer);
  };
  u->timer_create(10, a, logtimer);
  EXPECT_EQ(0, u->nextevents());
  EXPECT_EQ(1u, loop.calls.size());
  EXPECT_EQ(2, u->ntimers);
  EXPECT_EQ(0, u->nextevents());
  EXPECT_EQ(3u, loop.calls.size());  // both, in id order
  EXPECT_EQ(1, loop.calls[2].who);
}

TEST_F(EventLoop, TimerIdsAreReusedLowestFirstAndChecked) {
  for (int i = 0; i < UNX_TIMERMAX; i++) ASSERT_EQ(i, u->timer_create(100, action(), logtimer));
  EXPECT_EQ(-1, u->timer_create(100, action(), logtimer));
  struct Case {
    int id;
    int result;
    int ntimers;
  };
  const Case cases[] = {{128, -1, 128}, {-1, -1, 128}, {127, 0, 127}, {5, 0, 127},
                        {5, 0, 127},    {126, 0, 126}, {127, 0, 126}};
  for (const Case& c : cases) {
    EXPECT_EQ(c.result, u->timer_delete(c.id)) << c.id;
    EXPECT_EQ(c.ntimers, u->ntimers) << c.id;
  }
  EXPECT_EQ(5, u->timer_create(100, action(), logtimer));
  EXPECT_EQ(126, u->timer_create(100, action(), logtimer));
}

// ---- descriptors ----

TEST_F(EventLoop, DescriptorsBelowOneAreRefused) {
  struct Case {
    int fd;
    int result;
  };
  const Case cases[] = {{0, -1}, {-1, -1}, {1, 0}, {1023, 0}, {1024, 0}, {5000, 0}};
  for (const Case& c : cases) EXPECT_EQ(c.result, u->fd_create(c.fd, nullptr, logfd, UNX_READ)) << c.fd;
  EXPECT_EQ(-1, u->fd_update(0, UNX_READ));
  EXPECT_EQ(-1, u->fd_update(77, UNX_READ));
  EXPECT_EQ(-1, u->fd_delete(0));
  EXPECT_EQ(-1, u->fd_delete(77));
  EXPECT_EQ(0, u->fd_update(5000, UNX_WRITE));
  EXPECT_EQ(UNX_WRITE, u->fds[3].flags);
}

// Descriptors of any number are served, in the order of their entries.
TEST_F(EventLoop, DescriptorsAbove1023AreServed) {
  realwait();
  int low = bothready();
  int high = fcntl(low, F_DUPFD, 2000);
  ASSERT_GE(high, 2000);
  openfds.push_back(high);
  ASSERT_EQ(0, u->fd_create(high, action(), logfd, UNX_READ));
  ASSERT_EQ(0, u->fd_create(low, action(), logfd, UNX_READ | UNX_WRITE));
  EXPECT_EQ(0, u->nextevents());
  EXPECT_EQ(std::vector<Call>({{high, 1, 0}, {low, 2, 0}, {low, 1, 0}}), loop.calls);
}

TEST_F(EventLoop, FdEntriesAreReusedLowestFirstAndTrimmed) {
  for (int fd : {10, 11, 12}) ASSERT_EQ(0, u->fd_create(fd, nullptr, logfd, UNX_READ));
  EXPECT_EQ(0, u->fd_delete(11));
  EXPECT_EQ(3, u->nfds);
  EXPECT_EQ(0, u->fd_create(13, nullptr, logfd, UNX_READ));
  EXPECT_EQ(13, u->fds[1].fd);
  EXPECT_EQ(0, u->fd_delete(12));
  EXPECT_EQ(2, u->nfds);
  EXPECT_EQ(0, u->fd_delete(13));
  EXPECT_EQ(1, u->nfds);
  // The same descriptor twice: every lookup finds the first entry.
  EXPECT_EQ(0, u->fd_create(10, nullptr, logfd, UNX_WRITE));
  EXPECT_EQ(0, u->fd_update(10, 3));
  EXPECT_EQ(3, u->fds[0].flags);
  EXPECT_EQ(UNX_WRITE, u->fds[1].flags);
  EXPECT_EQ(0, u->fd_delete(10));
  EXPECT_EQ(2, u->nfds);
  EXPECT_EQ(0, u->fd_delete(10));
  EXPECT_EQ(0, u->nfds);
}

TEST_F(EventLoop, FdTableHolds4096Entries) {
  for (int i = 0; i < UNX_FDMAX; i++) ASSERT_EQ(0, u->fd_create(1 + i % 1000, nullptr, logfd, 0));
  EXPECT_EQ(-1, u->fd_create(3, nullptr, logfd, 0));
  EXPECT_EQ(UNX_FDMAX, u->nfds);
}

TEST_F(EventLoop, WriteIsServedBeforeRead) {
  realwait();
  int fd = bothready();
  ASSERT_EQ(0, u->fd_create(fd, action(), logfd, UNX_READ | UNX_WRITE));
  EXPECT_EQ(0, u->nextevents());
  EXPECT_EQ(std::vector<Call>({{fd, 2, 0}, {fd, 1, 0}}), loop.calls);
  // Watching for reading only: no write callback.
  loop.calls.clear();
  EXPECT_EQ(0, u->fd_update(fd, UNX_READ));
  EXPECT_EQ(0, u->nextevents());
  EXPECT_EQ(std::vector<Call>({{fd, 1, 0}}), loop.calls);
}

// An entry that waits for a hang-up alone hears it as event 4, not the
// end of the other side's writing; one that also waits for reading hears
// the hang-up as readable only.
TEST_F(EventLoop, AHangUpAloneIsHeardWhenNothingElseIs) {
  u->waitfds = [](HostWaitFd* fds, int n, int) { return host_wait(fds, n, 50); };
  int a[2], b[2];
  ASSERT_EQ(0, socketpair(AF_UNIX, SOCK_STREAM, 0, a));
  ASSERT_EQ(0, socketpair(AF_UNIX, SOCK_STREAM, 0, b));
  openfds.insert(openfds.end(), {a[0], b[0]});
  ASSERT_EQ(0, u->fd_create(a[0], action(), logfd, UNX_HANGUP));
  ASSERT_EQ(0, u->fd_create(b[0], action(), logfd, UNX_READ | UNX_HANGUP));
  shutdown(a[1], SHUT_WR);
  EXPECT_EQ(0, u->nextevents());
  EXPECT_TRUE(loop.calls.empty());
  close(a[1]);
  close(b[1]);
  EXPECT_EQ(0, u->nextevents());
  EXPECT_EQ(std::vector<Call>({{a[0], UNX_HANGUP, 0}, {b[0], UNX_READ, 0}}), loop.calls);
}

TEST_F(EventLoop, WriteCallbackThatDeletesItsEntryGetsNoRead) {
  realwait();
  int fd = bothready();
  Action* a = action();
  a->deletefd = fd;
  ASSERT_EQ(0, u->fd_create(fd, a, logfd, UNX_READ | UNX_WRITE));
  EXPECT_EQ(0, u->nextevents());
  EXPECT_EQ(std::vector<Call>({{fd, 2, 0}}), loop.calls);
  EXPECT_EQ(1, u->nextevents());  // nothing left
}

TEST_F(EventLoop, EntryRemadeByItsWriteCallbackWaitsForTheNextPass) {
  realwait();
  int fd = bothready();
  Action* a = action();
  a->deletefd = fd;
  a->createfd = fd;  // the same descriptor again, for reading, in the same entry
  ASSERT_EQ(0, u->fd_create(fd, a, logfd, UNX_READ | UNX_WRITE));
  EXPECT_EQ(0, u->nextevents());
  EXPECT_EQ(std::vector<Call>({{fd, 2, 0}}), loop.calls);
  a->deletefd = a->createfd = 0;
  EXPECT_EQ(0, u->nextevents());
  EXPECT_EQ(std::vector<Call>({{fd, 2, 0}, {fd, 1, 0}}), loop.calls);
}

TEST_F(EventLoop, EntriesCreatedOrDeletedDuringAPassAreNotServedInIt) {
  realwait();
  int a[2], b[2], c[2];
  pipewith(a, "a");
  pipewith(b, "b");
  pipewith(c, "c");
  Action* first = action();
  first->deletefd = b[0];   // deleted before its turn
  first->createfd = c[0];   // ready, but new
  ASSERT_EQ(0, u->fd_create(a[0], first, logfd, UNX_READ));
  ASSERT_EQ(0, u->fd_create(b[0], action(), logfd, UNX_READ));
  EXPECT_EQ(0, u->nextevents());
  EXPECT_EQ(std::vector<Call>({{a[0], 1, 0}}), loop.calls);
  EXPECT_EQ(c[0], u->fds[1].fd);  // took the freed entry
  loop.calls.clear();
  first->deletefd = first->createfd = 0;
  EXPECT_EQ(0, u->nextevents());
  EXPECT_EQ(std::vector<Call>({{a[0], 1, 0}, {c[0], 1, 0}}), loop.calls);
}

TEST_F(EventLoop, PassEndsTheLoopWhenNothingIsRegistered) {
  EXPECT_EQ(1, u->nextevents());
  EXPECT_TRUE(waits.empty());
  realwait();
  int p[2];
  pipewith(p, "x");
  Action* a = action();
  ASSERT_EQ(0, u->fd_create(p[0], a, logfd, UNX_READ));
  int id = u->timer_create(10, action(), logtimer);
  a->deletefd = p[0];
  a->deletetimer = id;
  EXPECT_EQ(0, u->nextevents());
  EXPECT_EQ(1, u->nextevents());
}

TEST_F(EventLoop, FailingWaitServesNoDescriptorButRunsTimers) {
  int p[2];
  pipewith(p, "x");
  ASSERT_EQ(0, u->fd_create(p[0], action(), logfd, UNX_READ));
  int id = u->timer_create(30, action(), logtimer);
  waitresult = -1;
  EXPECT_EQ(0, u->nextevents());
  // The failed wait is followed by a plain wait of the same length.
  EXPECT_EQ(std::vector<int>({30, 30}), waits);
  EXPECT_EQ(std::vector<Call>({{id, 0, T0 + 60}}), loop.calls);
}

TEST_F(EventLoop, PendingWindowEventsComeFirstInEveryPass) {
  static int drained;
  drained = 0;
  u->pendingevents = [](int fd, void* user, int event) {
    EXPECT_EQ(0, fd);
    EXPECT_EQ(0, event);
    drained += *static_cast<int*>(user);
    return 0;
  };
  static int one = 1;
  u->pendinguser = &one;
  u->timer_create(10, action(), logtimer);
  timercalls(2);
  EXPECT_EQ(2, drained);
}

// What the wait finds on real pipes, each case alone: data, room, a
// hang-up (ready for whatever was asked), nothing, and a closed descriptor
// (the whole wait fails).
TEST(HostWait, ReportsWhatEachDescriptorAsked) {
  struct Case {
    const char* what;
    bool readend, data, hangup;
    short asked;
    int result;
    short ready;
  };
  const Case cases[] = {
      {"data", true, true, false, HOSTWAIT_READ, 1, HOSTWAIT_READ},
      {"room", false, false, false, HOSTWAIT_WRITE | HOSTWAIT_READ, 1, HOSTWAIT_WRITE},
      {"nothing", true, false, false, HOSTWAIT_READ | HOSTWAIT_WRITE, 0, 0},
      {"hang-up read", true, false, true, HOSTWAIT_READ, 1, HOSTWAIT_READ},
      {"hang-up write", true, false, true, HOSTWAIT_WRITE, 1, HOSTWAIT_WRITE},
      {"hang-up alone", true, false, true, HOSTWAIT_HANGUP, 1, HOSTWAIT_HANGUP},
      {"hang-up and read", true, true, true, HOSTWAIT_READ | HOSTWAIT_HANGUP, 1, HOSTWAIT_READ | HOSTWAIT_HANGUP},
      {"data, no hang-up", true, true, false, HOSTWAIT_HANGUP, 0, 0},
  };
  for (const Case& c : cases) {
    int p[2];
    ASSERT_EQ(0, pipe(p));
    if (c.data) {
      ASSERT_EQ(1, write(p[1], "x", 1));
    }
    if (c.hangup) close(p[1]);
    HostWaitFd w = {c.readend ? p[0] : p[1], c.asked, 77};
    EXPECT_EQ(c.result, host_wait(&w, 1, 0)) << c.what;
    EXPECT_EQ(c.ready, w.ready) << c.what;
    close(p[0]);
    if (!c.hangup) close(p[1]);
  }
  int p[2];
  ASSERT_EQ(0, pipe(p));
  ASSERT_EQ(1, write(p[1], "x", 1));
  close(p[1]);
  HostWaitFd w[2] = {{p[0], HOSTWAIT_READ, 0}, {p[1], HOSTWAIT_READ, 0}};
  EXPECT_EQ(-1, host_wait(w, 2, 0));
  EXPECT_EQ(0, w[0].ready);
  close(p[0]);
}

TEST(HostClock, CountsMillisecondsOfTheDay) {
  uint32_t a = host_timems();
  usleep(20000);
  int32_t d = static_cast<int32_t>(host_timems() - a);
  EXPECT_GE(d, 19);
  EXPECT_LT(d, 2000);
}

// ---- a full descriptor table ----

using FullTable = HeapTest;

// Past the limit every descriptor is refused, a server's new connections
// closed at once: the filling is warned of once, naming the limit, and
// again only after a quarter of the table has been freed.
TEST_F(FullTable, IsWarnedOfOncePerFilling) {
  Unxhook u;
  ASSERT_EQ(0, u.start(m));
  term->setmask(2);
  const std::string warning = "Unxhook : descriptor table full (4096 entries), new descriptors refused\n";
  auto take = [&u](int from, int to) {
    for (int fd = from; fd <= to; fd++) ASSERT_EQ(0, u.fd_create(fd, nullptr, logfd, 0)) << fd;
  };
  testing::internal::CaptureStderr();
  take(1, UNX_FDMAX - 1);
  EXPECT_EQ("", testing::internal::GetCapturedStderr());

  testing::internal::CaptureStderr();
  take(UNX_FDMAX, UNX_FDMAX);
  for (int i = 0; i < 20; i++) EXPECT_EQ(-1, u.fd_create(UNX_FDMAX + 1 + i, nullptr, logfd, 0));
  // One entry freed and taken again: the same filling.
  EXPECT_EQ(0, u.fd_delete(10));
  take(10, 10);
  EXPECT_EQ(-1, u.fd_create(UNX_FDMAX + 100, nullptr, logfd, 0));
  EXPECT_EQ(warning, testing::internal::GetCapturedStderr());

  testing::internal::CaptureStderr();
  for (int fd = 1; fd <= UNX_FDMAX / 4; fd++) ASSERT_EQ(0, u.fd_delete(fd));
  take(1, UNX_FDMAX / 4);
  EXPECT_EQ(-1, u.fd_create(UNX_FDMAX + 100, nullptr, logfd, 0));
  EXPECT_EQ(warning, testing::internal::GetCapturedStderr());
}

// ---- Winutil ----

using WinutilStart = HeapTest;

TEST_F(WinutilStart, StartsTheLoopWithNoLibraryYet) {
  Winutil w(0);
  EXPECT_EQ(0, w.start(m));
  EXPECT_EQ(&w, m->winutil);
  EXPECT_EQ(m, w.getunxhook()->m);
  EXPECT_EQ(nullptr, w.getnydwindow());
  EXPECT_EQ(nullptr, m->util->libs);
  w.stop();
  m->winutil = nullptr;
}

}  // namespace
