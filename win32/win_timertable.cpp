#include "win_timertable.h"

#include "terminal.h"

TimerTable::TimerTable()
    : period(new int[CAPACITY]()),
      deadline(new uint32_t[CAPACITY]()),
      object(new void*[CAPACITY]()),
      serial(new int[CAPACITY]()),
      callback(new TIMERCALLBACK[CAPACITY]()) {}

TimerTable::~TimerTable() {
  mm_kill();
  delete[] period;
  delete[] deadline;
  delete[] object;
  delete[] serial;
  delete[] callback;
}

int TimerTable::timer_newid() {
  for (int i = 0; i < slots; i++)
    if (!period[i]) {
      serial[i] = serials++;
      return i;
    }
  if (slots >= capacity) return -1;
  serial[slots] = serials++;
  return slots++;
}

int TimerTable::timer_create(int ms, void* obj, TIMERCALLBACK cb) {
  if (ms <= 0 || !cb) return -1;
  if (ms < MINPERIOD) ms = MINPERIOD;
  int i = timer_newid();
  if (i < 0) return -1;
  period[i] = ms;
  object[i] = obj;
  callback[i] = cb;
  deadline[i] = ticks() + static_cast<uint32_t>(ms);
  mm_update();
  // No multimedia timer would ever call it: it is not made.
  if (!mmperiod) {
    timer_delete(i);
    return -1;
  }
  return i;
}

int TimerTable::timer_delete(int slot) {
  if (slot < 0 || slot >= capacity) return -1;
  period[slot] = 0;
  while (slots > 0 && !period[slots - 1]) slots--;
  mm_update();
  return 0;
}

int TimerTable::mm_period() const {
  int shortest = 0;
  for (int i = 0; i < slots; i++)
    if (period[i] && (!shortest || period[i] < shortest)) shortest = period[i];
  if (!shortest) return -1;
  int p = shortest / 8;
  return p < MINPERIOD ? MINPERIOD : p > MAXPOLL ? MAXPOLL : p;
}

void TimerTable::mm_kill() {
  if (!mmperiod) return;
  mmstop(mmid);
  mmperiod = 0;
  mmid = 0;
}

void TimerTable::mm_update() {
  int p = mm_period();
  if (p < 0) mm_kill();
  if (p < 0 || p == mmperiod) return;
  // The new one first: when it is refused, the one running (if any) goes
  // on polling at its period, and the next create or delete tries again.
  unsigned id = mmstart(this, p, resolution);
  if (!id) {
    if (term) term->printf(2, "Timer : multimedia timer of %d ms refused\n", p);
    return;
  }
  mm_kill();
  mmid = id;
  mmperiod = p;
}

int TimerTable::timer_doevents() {
  uint32_t t = ticks() + 1;
  // Callbacks may start and stop timers: the bound is read at every step.
  for (int i = 0; i < slots; i++) {
    if (!period[i] || static_cast<int32_t>(t - deadline[i]) < 0) continue;
    int s = serial[i];
    callback[i](i, object[i]);
    // Neither stopped nor replaced: the next deadline on its own grid after
    // t, missed periods skipped.
    if (period[i] && serial[i] == s) {
      uint32_t p = static_cast<uint32_t>(period[i]);
      deadline[i] += p * ((t - deadline[i]) / p + 1);
    }
  }
  pending = 0;
  return 0;
}
