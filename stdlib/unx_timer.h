// Timers on the event loop: a language function called periodically.
#ifndef NYD_UNX_TIMER_H
#define NYD_UNX_TIMER_H

#include <cstdint>

class Memory;

// The library object: the context of the timer natives.
class Timer {
 public:
  Memory* m = nullptr;
  int timerkind = 0;  // extroot kind of timer values

  // Takes an extroot kind and registers the natives; 0 or an error code.
  int init(Memory* mem);
};

// A timer value is [id, callback]; the id slot is nil once stopped.
constexpr int TIMER_ID = 0;
constexpr int TIMER_CALLBACK = 1;

int timerInit(void* arg, Memory* m, void** obj);
void timerRelease(void* obj);

// The event loop's callback of every timer, and the kill function of a
// timer value (also what timerStop does).
int ClockCB(int id, void* timer);
int _timerKill(void* timer, uint32_t value, int flag);

#endif
