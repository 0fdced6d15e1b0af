// Timers: a language function called periodically. The natives are shared;
// where the timers live is the platform's part: the event loop's timer
// table on Unix (unx_timerloop.cpp), a table of the library's own woken by
// one multimedia timer on Windows (win32/win_timer.cpp).
#ifndef NYD_UNX_TIMER_H
#define NYD_UNX_TIMER_H

#include <cstdint>

class Memory;
class TimerTable;

// A timer's callback: (timer id, user data); the result is ignored.
typedef int (*TIMERCALLBACK)(int id, void* user);

// The library object: the context of the timer natives.
class Timer {
 public:
  Memory* m = nullptr;
  int timerkind = 0;              // extroot kind of timer values
  TimerTable* table = nullptr;    // the library's own table, where it keeps one

  // The platform's part makes and frees what it needs.
  Timer();
  ~Timer();
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;

  // Takes an extroot kind, starts the platform's part and registers the
  // natives; 0 or an error code.
  int init(Memory* mem);

  // The platform's part. hostinit: 0 or an error code. timer_create: the
  // timer id, or -1 (period 0 or less, no callback, table full); periods
  // under 10 ms count as 10. timer_delete: 0, or -1 for an id out of range.
  int hostinit();
  int timer_create(int period, void* user, TIMERCALLBACK callback);
  int timer_delete(int id);
};

// A timer value is [id, callback]; the id slot is nil once stopped.
constexpr int TIMER_ID = 0;
constexpr int TIMER_CALLBACK = 1;

int timerInit(void* arg, Memory* m, void** obj);
void timerRelease(void* obj);

// The callback of every timer, and the kill function of a timer value
// (also what timerStop does).
int ClockCB(int id, void* timer);
int _timerKill(void* timer, uint32_t value, int flag);

#endif
