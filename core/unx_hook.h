// Unxhook: the event loop of the Unix builds. Native libraries register
// descriptors (sockets, the display connection, the sound device) and
// millisecond timers; each pass waits for the first of them and calls their
// callbacks, which run language code through the interpreter.
#ifndef NYD_UNX_HOOK_H
#define NYD_UNX_HOOK_H

#include <cstdint>

#include "unx_host.h"

class Memory;

// Descriptor callback: (descriptor, user, event) with event 1 readable,
// 2 writable, 4 hung up. The result is ignored.
typedef int (*FDCALLBACK)(int fd, void* user, int event);
// Timer callback: (timer id, user). The result is ignored.
typedef int (*TIMERCALLBACK)(int id, void* user);

constexpr int UNX_FDMAX = 4096;
constexpr int UNX_TIMERMAX = 128;
constexpr int UNX_MINPERIOD = 10;  // ms; also the shortest wait of a pass

constexpr int UNX_READ = 1;   // watch flag bit and event number
constexpr int UNX_WRITE = 2;
// A hang-up or an error of a descriptor that waits for neither reading nor
// writing (one that does hears it as readable or writable).
constexpr int UNX_HANGUP = 4;

struct FdEntry {
  int fd = 0;  // 0: free
  int flags = 0;
  void* user = nullptr;
  FDCALLBACK callback = nullptr;
  int passfd = 0;  // fd as copied at the start of the pass; 0 when not served
};

struct TimerEntry {
  int period = 0;         // ms; 0: free
  uint32_t deadline = 0;  // timeMs clock
  void* user = nullptr;
  TIMERCALLBACK callback = nullptr;
};

class Unxhook {
 public:
  Memory* m = nullptr;
  FdEntry* fds;
  int nfds = 0;  // one past the highest entry in use
  int fdcapacity = UNX_FDMAX;
  int fdused = 0;         // entries in use
  bool fullsaid = false;  // the full table was warned of; again once a quarter is free
  HostWaitFd* waits;  // the pass's wait, entry i's at index i
  TimerEntry* timers;
  int ntimers = 0;  // one past the highest timer in use
  int timercapacity = UNX_TIMERMAX;
  uint32_t nexttime = 0;  // earliest deadline found by the last timer_nexttime

  // Platform calls, replaceable by tests.
  HOSTCLOCK clock = host_timems;
  HOSTWAIT waitfds = host_wait;

  // Called at the start of every pass to drain window events already
  // queued by the display connection; unset while there is no window
  // library.
  FDCALLBACK pendingevents = nullptr;
  void* pendinguser = nullptr;

  Unxhook();
  ~Unxhook();
  Unxhook(const Unxhook&) = delete;
  Unxhook& operator=(const Unxhook&) = delete;

  int start(Memory* mem) {
    m = mem;
    return 0;
  }
  void stop() {}

  // Descriptors: 0 or -1. Any descriptor above 0 can be waited on. A new
  // entry is served from the next pass on. A table that becomes full is
  // warned of once (mask 2).
  int fd_create(int fd, void* user, FDCALLBACK callback, int flags);
  int fd_update(int fd, int flags);
  int fd_delete(int fd);
  // The entry's interest flags (0 for one that waits for nothing, which
  // still keeps the loop going, as one that waits for a hang-up alone
  // does), or -1 when the descriptor has none.
  int fd_flags(int fd) const;

  // The timer id, or -1 (bad period or callback, table full). Periods under
  // 10 ms count as 10.
  int timer_create(int period, void* user, TIMERCALLBACK callback);
  // 0, or -1 for an id out of range.
  int timer_delete(int id);

  uint32_t timeMs() { return clock(); }

  // One pass: 1 when nothing is left to wait for, else 0.
  int nextevents();

  // The wait until the earliest deadline (at least 10 ms), or -1 with no
  // timer; stores that deadline.
  int timer_nexttime();
  void timer_doevents();

 private:
  int fd_find(int fd) const;
  void fd_full();
  void fd_serve(int n);
};

#endif
