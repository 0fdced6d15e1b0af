// The event loop's platform calls: waiting on descriptors and the
// millisecond clock. A build for another platform replaces unx_host.cpp.
#ifndef NYD_UNX_HOST_H
#define NYD_UNX_HOST_H

#include <cstdint>
#include <cstring>

// The wait serves descriptors below this bound only (the fixed size of the
// platform's select sets).
constexpr int HOST_FDSETSIZE = 1024;

// A descriptor set of our own, so that callers never see the platform's.
struct HostFdSet {
  uint32_t bits[HOST_FDSETSIZE / 32];
};
inline void hostfd_zero(HostFdSet* s) { memset(s->bits, 0, sizeof s->bits); }
inline void hostfd_set(int fd, HostFdSet* s) { s->bits[fd >> 5] |= 1u << (fd & 31); }
inline bool hostfd_isset(int fd, const HostFdSet* s) { return (s->bits[fd >> 5] >> (fd & 31)) & 1u; }

// Waits until a descriptor below nfds in rd (readable) or wr (writable) is
// ready, or timeoutms milliseconds have passed (no time-out when negative).
// Leaves only the ready descriptors in the sets. The number of ready
// descriptors, 0 at the time-out, -1 on failure (the sets are then empty).
typedef int (*HOSTSELECT)(int nfds, HostFdSet* rd, HostFdSet* wr, int timeoutms);
int host_select(int nfds, HostFdSet* rd, HostFdSet* wr, int timeoutms);

// Time of day in milliseconds as a 32-bit count that wraps.
typedef uint32_t (*HOSTCLOCK)();
uint32_t host_timems();

#endif
