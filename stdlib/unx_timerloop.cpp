// The timers' platform part on Unix: they live in the event loop's timer
// table, which the library reaches through Winutil.
#include "memory.h"
#include "unx_hook.h"
#include "unx_timer.h"
#include "winutil.h"

namespace {
Unxhook* loopof(Memory* m) { return m && m->winutil ? m->winutil->getunxhook() : nullptr; }
}  // namespace

Timer::Timer() {}
Timer::~Timer() {}

int Timer::hostinit() { return 0; }

int Timer::timer_create(int period, void* user, TIMERCALLBACK callback) {
  Unxhook* loop = loopof(m);
  return loop ? loop->timer_create(period, user, callback) : -1;
}

int Timer::timer_delete(int id) {
  Unxhook* loop = loopof(m);
  return loop ? loop->timer_delete(id) : -1;
}
