#include "unx_host.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/select.h>
#include <sys/time.h>

#include <csignal>
#include <cstdio>

uint8_t* host_reserve(size_t bytes, size_t guard) {
  // Pages are given on first touch, so the whole region is usable at once.
  void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (p == MAP_FAILED) return nullptr;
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

static void tofdset(int nfds, const HostFdSet* s, fd_set* out) {
  FD_ZERO(out);
  for (int fd = 0; fd < nfds; fd++)
    if (hostfd_isset(fd, s)) FD_SET(fd, out);
}

static void fromfdset(int nfds, const fd_set* in, HostFdSet* s) {
  hostfd_zero(s);
  for (int fd = 0; fd < nfds; fd++)
    if (FD_ISSET(fd, in)) hostfd_set(fd, s);
}

int host_select(int nfds, HostFdSet* rd, HostFdSet* wr, int timeoutms) {
  if (nfds < 0) nfds = 0;
  if (nfds > HOST_FDSETSIZE) nfds = HOST_FDSETSIZE;
  fd_set r, w;
  tofdset(nfds, rd, &r);
  tofdset(nfds, wr, &w);
  struct timeval tv;
  struct timeval* ptv = nullptr;
  if (timeoutms >= 0) {
    tv.tv_sec = timeoutms / 1000;
    tv.tv_usec = (timeoutms % 1000) * 1000;
    ptv = &tv;
  }
  int k = select(nfds, &r, &w, nullptr, ptv);
  if (k < 0) {
    hostfd_zero(rd);
    hostfd_zero(wr);
    return -1;
  }
  fromfdset(nfds, &r, rd);
  fromfdset(nfds, &w, wr);
  return k;
}

uint32_t host_timems() {
  struct timeval tv;
  gettimeofday(&tv, nullptr);
  return static_cast<uint32_t>(tv.tv_sec) * 1000u + static_cast<uint32_t>(tv.tv_usec / 1000);
}
