#include "unx_host.h"

#include <sys/select.h>
#include <sys/time.h>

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
