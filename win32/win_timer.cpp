// The timers' platform part on Windows: the library's own table
// (win_timertable.h), woken by a periodic multimedia timer whose callback
// posts the library's message to the notification window; the window's
// handler runs the due timers on the main thread.
#include <windows.h>
#include <mmsystem.h>

#include "memory.h"
#include "unx_timer.h"
#include "win_timertable.h"
#include "winhook.h"
#include "winutil.h"

namespace {

uint32_t tickcount() { return GetTickCount(); }

// On the multimedia timer's thread: one message at a time. When the post
// fails (a full queue), the pending state is dropped so that a later tick
// tries again.
void CALLBACK mmtimerCB(UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR) {
  Timer* t = reinterpret_cast<Timer*>(user);
  TimerTable* table = t->table;
  if (!table->tick()) return;
  HWND h = reinterpret_cast<HWND>(table->hwnd);
  if (!h || !PostMessageA(h, static_cast<UINT>(table->msg), 0, 0)) table->pending = 0;
}

unsigned mmstart(TimerTable* table, int period, unsigned resolution) {
  return timeSetEvent(static_cast<UINT>(period), resolution, mmtimerCB,
                      reinterpret_cast<DWORD_PTR>(table->owner), TIME_PERIODIC);
}

void mmstop(unsigned id) { timeKillEvent(id); }

int timerEvent(void* obj, int, uintptr_t, intptr_t) {
  static_cast<Timer*>(obj)->table->timer_doevents();
  return 1;
}

}  // namespace

Timer::Timer() : table(new TimerTable()) {
  TIMECAPS caps = {};
  timeGetDevCaps(&caps, sizeof caps);
  table->resolution = caps.wPeriodMax;
  table->ticks = tickcount;
  table->mmstart = mmstart;
  table->mmstop = mmstop;
  table->owner = this;
  // The largest period: the coarsest resolution the polling needs.
  timeBeginPeriod(table->resolution);
}

Timer::~Timer() {
  table->mm_kill();
  timeEndPeriod(table->resolution);
  delete table;
}

int Timer::hostinit() {
  Winhook* hook = m->winutil ? m->winutil->getwinhook() : nullptr;
  if (!hook) return -1;
  table->msg = hook->msg_newid();
  table->hwnd = hook->gethwnd();
  table->term = m->term;
  hook->msg_create(this, table->msg, timerEvent);
  return 0;
}

int Timer::timer_create(int period, void* user, TIMERCALLBACK callback) {
  // Without the window no tick would ever reach the timer: none is made.
  Winhook* hook = m->winutil ? m->winutil->getwinhook() : nullptr;
  if (!hook || !hook->target("Timer", "timer")) return -1;
  return table->timer_create(period, user, callback);
}

int Timer::timer_delete(int id) { return table->timer_delete(id); }
