// The Windows build's timer table: 4096 timers with deadlines on the
// millisecond tick count, served by one periodic multimedia timer that
// polls at an eighth of the shortest period (10 to 10000 ms). Each poll
// posts one message to the notification window, and the main thread runs
// the due timers from it. The tick count and the multimedia timer are
// function pointers, so that tests can drive the table without waiting.
#ifndef NYD_WIN_TIMERTABLE_H
#define NYD_WIN_TIMERTABLE_H

#include <atomic>
#include <cstdint>

#include "unx_timer.h"

class Terminal;

class TimerTable {
 public:
  static constexpr int CAPACITY = 4096;
  static constexpr int MINPERIOD = 10;      // ms, of a timer and of the polling
  static constexpr int MAXPOLL = 10000;     // ms

  int capacity = CAPACITY;
  // Per slot; period 0 marks a free slot.
  int* period;
  uint32_t* deadline;  // tick count, compared modulo 2^32
  void** object;
  int* serial;         // tells a slot's timers apart
  TIMERCALLBACK* callback;
  int slots = 0;       // one past the highest slot that may be taken
  int serials = 0;

  unsigned resolution = 0;  // the largest period the device supports
  unsigned mmid = 0;        // the multimedia timer
  int mmperiod = 0;         // its period; 0 when none runs
  // Set by the multimedia timer's thread when it posts a message, cleared
  // once the main thread has served it: one message waits at most.
  std::atomic<int> pending{0};

  // The millisecond tick count (wraps after 49.7 days).
  uint32_t (*ticks)() = nullptr;
  // Starts the periodic multimedia timer; its id, or 0 when refused.
  unsigned (*mmstart)(TimerTable* t, int period, unsigned resolution) = nullptr;
  void (*mmstop)(unsigned id) = nullptr;
  Terminal* term = nullptr;  // where a refused multimedia timer is logged
  void* owner = nullptr;     // handed to the multimedia timer's callback
  // Where the multimedia timer's thread posts its message.
  uintptr_t hwnd = 0;
  int msg = 0;

  TimerTable();
  ~TimerTable();
  TimerTable(const TimerTable&) = delete;
  TimerTable& operator=(const TimerTable&) = delete;

  // A free slot with a new serial, or -1 when the table is full.
  int timer_newid();
  // The slot of a new timer, or -1 (period 0 or less, no callback, full,
  // or no multimedia timer could be started to serve it).
  int timer_create(int ms, void* obj, TIMERCALLBACK cb);
  // 0, or -1 for a slot out of range.
  int timer_delete(int slot);
  // The polling period for the active timers, or -1 when none is active.
  int mm_period() const;
  // Restarts the multimedia timer when the polling period changed; when
  // the new one is refused, the old one (if any) runs on.
  void mm_update();
  // Stops the multimedia timer.
  void mm_kill();
  // On the multimedia timer's thread: 1 when a message is to be posted
  // (none is pending), else 0.
  int tick() { return pending.exchange(1) ? 0 : 1; }
  // Main thread: calls every due timer once, then ends the pending state.
  int timer_doevents();
};

#endif
