#include "unx_hook.h"

#include "memory.h"
#include "terminal.h"

// Clock times wrap: they are compared by the sign of their difference.
static inline int32_t timediff(uint32_t a, uint32_t b) { return static_cast<int32_t>(a - b); }

Unxhook::Unxhook() : fds(new FdEntry[UNX_FDMAX]), waits(new HostWaitFd[UNX_FDMAX]), timers(new TimerEntry[UNX_TIMERMAX]) {}

Unxhook::~Unxhook() {
  delete[] fds;
  delete[] waits;
  delete[] timers;
}

// ---- descriptors ----

int Unxhook::fd_find(int fd) const {
  for (int i = 0; i < nfds; i++)
    if (fds[i].fd == fd) return i;
  return -1;
}

int Unxhook::fd_create(int fd, void* user, FDCALLBACK callback, int flags) {
  // 0 marks a free entry.
  if (fd <= 0) return -1;
  int i = fd_find(0);
  if (i < 0) {
    if (nfds >= fdcapacity) {
      fd_full();
      return -1;
    }
    i = nfds++;
  }
  if (++fdused >= fdcapacity) fd_full();
  FdEntry& e = fds[i];
  e.fd = fd;
  e.flags = flags;
  e.user = user;
  e.callback = callback;
  e.passfd = 0;  // served from the next pass on
  return 0;
}

int Unxhook::fd_update(int fd, int flags) {
  if (fd == 0) return -1;
  int i = fd_find(fd);
  if (i < 0) return -1;
  fds[i].flags = flags;
  return 0;
}

int Unxhook::fd_flags(int fd) const {
  if (fd == 0) return -1;
  int i = fd_find(fd);
  return i < 0 ? -1 : fds[i].flags;
}

int Unxhook::fd_delete(int fd) {
  if (fd == 0) return -1;
  int i = fd_find(fd);
  if (i < 0) return -1;
  fds[i].fd = 0;
  fds[i].passfd = 0;
  while (nfds > 0 && fds[nfds - 1].fd == 0) nfds--;
  fdused--;
  if (fdused <= fdcapacity - fdcapacity / 4) fullsaid = false;
  return 0;
}

// Past the limit each descriptor is refused: a socket closed at once or a
// device left unwatched, which nothing else would tell. A server at the
// limit meets it at every new connection, so one warning stands for a
// whole filling: only a table that has emptied by a quarter warns again.
void Unxhook::fd_full() {
  if (fullsaid) return;
  fullsaid = true;
  if (m && m->term)
    m->term->printf(2, "Unxhook : descriptor table full (%d entries), new descriptors refused\n", fdcapacity);
}

// ---- timers ----

int Unxhook::timer_create(int period, void* user, TIMERCALLBACK callback) {
  if (period <= 0 || !callback) return -1;
  if (period < UNX_MINPERIOD) period = UNX_MINPERIOD;
  int id = 0;
  while (id < ntimers && timers[id].period) id++;
  if (id == ntimers) {
    if (ntimers >= timercapacity) return -1;
    ntimers++;
  }
  TimerEntry& t = timers[id];
  t.period = period;
  t.user = user;
  t.callback = callback;
  t.deadline = timeMs() + static_cast<uint32_t>(period);
  return id;
}

int Unxhook::timer_delete(int id) {
  if (id < 0 || id >= timercapacity) return -1;
  timers[id].period = 0;
  while (ntimers > 0 && timers[ntimers - 1].period == 0) ntimers--;
  return 0;
}

int Unxhook::timer_nexttime() {
  bool found = false;
  uint32_t first = 0;
  for (int i = 0; i < ntimers; i++) {
    if (!timers[i].period) continue;
    if (!found || timediff(timers[i].deadline, first) < 0) first = timers[i].deadline;
    found = true;
  }
  if (!found) return -1;
  nexttime = first;
  int32_t wait = timediff(first, timeMs());
  return wait < UNX_MINPERIOD ? UNX_MINPERIOD : wait;
}

void Unxhook::timer_doevents() {
  uint32_t now = timeMs();
  // The wait may end a millisecond early: a timer due then fires now.
  if (nexttime == now + 1) now = nexttime;
  // ntimers is read again each time: callbacks may create timers.
  for (int id = 0; id < ntimers; id++) {
    TimerEntry& t = timers[id];
    if (!t.period || timediff(t.deadline, now) > 0) continue;
    t.callback(id, t.user);
    if (!t.period) continue;  // deleted by its callback
    // Missed periods are skipped, not caught up.
    // (A callback that deleted and remade it left a deadline ahead already.)
    if (timediff(t.deadline, now) <= 0) {
      uint32_t period = static_cast<uint32_t>(t.period);
      t.deadline += ((now - t.deadline) / period + 1) * period;
    }
  }
}

// ---- the pass ----

void Unxhook::fd_serve(int n) {
  for (int i = 0; i < n; i++) {
    FdEntry& e = fds[i];
    if (!e.passfd) continue;
    short ready = waits[i].ready;
    bool heard = false;
    // Write first; the write callback may delete the entry.
    if ((e.flags & UNX_WRITE) && (ready & HOSTWAIT_WRITE)) {
      heard = true;
      e.callback(e.fd, e.user, UNX_WRITE);
    }
    if (e.passfd && (e.flags & UNX_READ) && (ready & HOSTWAIT_READ)) {
      heard = true;
      e.callback(e.fd, e.user, UNX_READ);
    }
    bool hungup = e.passfd && (e.flags & UNX_HANGUP) && (ready & HOSTWAIT_HANGUP);
    if (hungup && !heard) e.callback(e.fd, e.user, UNX_HANGUP);
  }
}

int Unxhook::nextevents() {
  if (pendingevents) pendingevents(0, pendinguser, 0);
  int n = nfds;
  for (int i = 0; i < n; i++) {
    FdEntry& e = fds[i];
    e.passfd = e.fd;
    short events = static_cast<short>(((e.flags & UNX_READ) ? HOSTWAIT_READ : 0) |
                                       ((e.flags & UNX_WRITE) ? HOSTWAIT_WRITE : 0) |
                                       ((e.flags & UNX_HANGUP) ? HOSTWAIT_HANGUP : 0));
    // A free entry, or one that asks for nothing, waits for nothing.
    waits[i] = {e.fd && events ? e.fd : -1, events, 0};
  }
  int wait = timer_nexttime();
  if (wait < 0 && n == 0) return 1;
  // What the callbacks printed must not wait in a buffer for the next event.
  if (m && m->term) m->term->flush();
  int ready = waitfds(waits, n, wait);
  if (ready > 0) {
    fd_serve(n);
  } else if (ready < 0) {
    // A failing wait returns at once; waiting out the pass's time keeps a
    // stale descriptor from turning the loop into a busy one.
    waitfds(nullptr, 0, wait < 0 ? UNX_MINPERIOD : wait);
  }
  timer_doevents();
  return 0;
}
