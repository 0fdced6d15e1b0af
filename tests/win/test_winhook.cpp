// The hidden notification window: message numbers, dispatch order, the
// default answer, and the stop.
#include <gtest/gtest.h>
#include <windows.h>

#include <vector>

#include "heap_fixture.h"
#include "winhook.h"
#include "winutil.h"

namespace {
struct Calls {
  std::vector<int> order;
};
struct Handler {
  Calls* calls;
  int id;
  int answer;
};
int record(void* obj, int, uintptr_t, intptr_t) {
  Handler* h = static_cast<Handler*>(obj);
  h->calls->order.push_back(h->id);
  return h->answer;
}
uintptr_t instance() { return reinterpret_cast<uintptr_t>(GetModuleHandleA(nullptr)); }
LRESULT send(Winhook& w, UINT msg) { return SendMessageA(reinterpret_cast<HWND>(w.gethwnd()), msg, 0, 0); }
}  // namespace

TEST(Winhook, NumbersFrom1024InOrder) {
  Winhook w(instance());
  EXPECT_EQ(1024, w.msg_newid());
  EXPECT_EQ(1025, w.msg_newid());
  EXPECT_EQ(1026, w.msg_newid());
}

TEST(Winhook, NewestFirstAndNonZeroStops) {
  Winhook w(instance());
  ASSERT_NE(0u, w.gethwnd());
  int msg = w.msg_newid();
  Calls calls;
  Handler older{&calls, 1, 0}, newer{&calls, 2, 0}, other{&calls, 3, 5};
  w.msg_create(&older, msg, record);
  w.msg_create(&other, msg + 1, record);
  w.msg_create(&newer, msg, record);
  EXPECT_EQ(0, w.msg_doevents(msg, 0, 0));
  EXPECT_EQ((std::vector<int>{2, 1}), calls.order);
  calls.order.clear();
  newer.answer = 7;
  EXPECT_EQ(7, w.msg_doevents(msg, 0, 0));
  EXPECT_EQ((std::vector<int>{2}), calls.order);
  // Through the window as well.
  calls.order.clear();
  EXPECT_EQ(0, send(w, static_cast<UINT>(msg)));
  EXPECT_EQ((std::vector<int>{2}), calls.order);
}

// A message that no handler takes gets the default answer; here the length
// of the window's title "Winhook".
TEST(Winhook, UnhandledGoesToTheDefault) {
  Winhook w(instance());
  Calls calls;
  Handler zero{&calls, 1, 0};
  EXPECT_EQ(7, send(w, WM_GETTEXTLENGTH));
  w.msg_create(&zero, WM_GETTEXTLENGTH, record);
  EXPECT_EQ(7, send(w, WM_GETTEXTLENGTH));
  zero.answer = 1;
  EXPECT_EQ(0, send(w, WM_GETTEXTLENGTH));
  EXPECT_EQ(2u, calls.order.size());
}

// Message-only: it needs no display, so timers and sockets run also where
// no window can be shown (tests/langwin/nodisplay_events.nyd).
TEST(Winhook, TheWindowIsMessageOnly) {
  Winhook w(instance());
  HWND h = reinterpret_cast<HWND>(w.gethwnd());
  ASSERT_NE(nullptr, h);
  EXPECT_EQ(h, FindWindowExA(HWND_MESSAGE, nullptr, "WinhookClass", nullptr));
  EXPECT_FALSE(IsWindowVisible(h));
}

TEST(Winhook, StopDestroysTheWindow) {
  Winutil u(instance());
  Winhook* w = u.getwinhook();
  HWND h = reinterpret_cast<HWND>(w->gethwnd());
  ASSERT_TRUE(IsWindow(h));
  u.stop();
  EXPECT_EQ(0u, w->gethwnd());
  EXPECT_FALSE(IsWindow(h));
}

using WinutilLibraries = HeapTest;

namespace {
uintptr_t seen;
int rememberinit(void* arg, Memory*, void**) {
  seen = reinterpret_cast<uintptr_t>(arg);
  return 0;
}
int failinit(void*, Memory*, void**) { return -3; }
void norelease(void*) {}
}  // namespace

// Each init gets the instance handle; the first failure ends the list.
TEST_F(WinutilLibraries, InitsGetTheInstanceAndStopAtAFailure) {
  const ExtLib libs[] = {{rememberinit, norelease, false}, {failinit, norelease, false}, {nullptr, nullptr, false}};
  const ExtLib* saved = Winutil::libraries;
  Winutil::libraries = libs;
  Winutil* u = new Winutil(instance());
  seen = 0;
  EXPECT_EQ(-3, u->start(m));
  EXPECT_EQ(instance(), seen);
  Winutil::libraries = saved;
  m->winutil = nullptr;
  delete u;
}
