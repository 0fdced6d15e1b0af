#include "unx_host.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/time.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <vector>

uint8_t* host_reserve(size_t bytes, size_t guard, char* why, size_t whysize) {
  // Pages are given on first touch, so the whole region is usable at once.
  void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (p == MAP_FAILED) {
    snprintf(why, whysize, "%s", strerror(errno));
    return nullptr;
  }
  uint8_t* base = static_cast<uint8_t*>(p);
  mprotect(base + bytes - guard, guard, PROT_NONE);
  return base;
}

bool host_commit(uint8_t*, size_t, size_t) { return true; }

// The pages come back, zero-filled, when next touched.
void host_decommit(uint8_t* base, size_t from, size_t to) {
  if (to > from) madvise(base + from, to - from, MADV_DONTNEED);
}

void host_release(uint8_t* base, size_t bytes) { munmap(base, bytes); }

void host_prepareprocess() {
  struct rlimit rl;
  fprintf(stderr, "reglage RLIMIT_NOFILE\n");
  if (!getrlimit(RLIMIT_NOFILE, &rl)) {
    fprintf(stderr, "cur=%d, max=%d\n", static_cast<int>(rl.rlim_cur), static_cast<int>(rl.rlim_max));
    rl.rlim_cur = rl.rlim_max;
    setrlimit(RLIMIT_NOFILE, &rl);
    if (!getrlimit(RLIMIT_NOFILE, &rl))
      fprintf(stderr, "cur=%d, max=%d\n", static_cast<int>(rl.rlim_cur), static_cast<int>(rl.rlim_max));
  }
  signal(SIGPIPE, SIG_IGN);
  signal(SIGCHLD, SIG_IGN);
}

// 64-bit Unix systems map far above 4 GiB already.
void host_reservelow() {}

const bool host_tracefullgc = false;

int host_regsuffix(const char*) { return 1; }

void host_privatefile(FILE* f) { fcntl(fileno(f), F_SETFD, FD_CLOEXEC); }

int host_wait(HostWaitFd* fds, int n, int timeoutms) {
  // Kept from wait to wait: the loop waits on one thread, every pass.
  static std::vector<struct pollfd> p;
  p.resize(static_cast<size_t>(n > 0 ? n : 0));
  for (int i = 0; i < n; i++) {
    p[i].fd = fds[i].fd;
    p[i].events = static_cast<short>(((fds[i].events & HOSTWAIT_READ) ? POLLIN : 0) |
                                     ((fds[i].events & HOSTWAIT_WRITE) ? POLLOUT : 0));
    p[i].revents = 0;
    fds[i].ready = 0;
  }
  if (poll(p.data(), static_cast<nfds_t>(p.size()), timeoutms < 0 ? -1 : timeoutms) < 0) return -1;
  // An error or a hang-up shows as readable, as with select, and as
  // writable too: poll reports a hang-up whatever was asked, and unheard it
  // would end every wait at once. A closed descriptor fails the wait.
  int ready = 0;
  for (int i = 0; i < n; i++) {
    short r = p[i].revents;
    if (r & POLLNVAL) {
      for (int j = 0; j < n; j++) fds[j].ready = 0;
      return -1;
    }
    short got = 0;
    if (r & (POLLIN | POLLRDNORM | POLLRDBAND | POLLHUP | POLLERR)) got |= HOSTWAIT_READ;
    if (r & (POLLOUT | POLLWRNORM | POLLWRBAND | POLLERR | POLLHUP)) got |= HOSTWAIT_WRITE;
    if (r & (POLLERR | POLLHUP)) got |= HOSTWAIT_HANGUP;
    fds[i].ready = static_cast<short>(got & fds[i].events);
    if (fds[i].ready) ready++;
  }
  return ready;
}

uint32_t host_timems() {
  struct timeval tv;
  gettimeofday(&tv, nullptr);
  return static_cast<uint32_t>(tv.tv_sec) * 1000u + static_cast<uint32_t>(tv.tv_usec / 1000);
}
