// The process's platform calls: the heap's address space, the process
// limits and signals, waiting on descriptors and the millisecond clock.
// The Windows build replaces unx_host.cpp with win32/win_host.cpp.
#ifndef NYD_UNX_HOST_H
#define NYD_UNX_HOST_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

// Reserves bytes of address space for the heap, the last guard bytes of it
// never usable; null when refused. The space below the guard becomes usable
// through host_commit.
uint8_t* host_reserve(size_t bytes, size_t guard);
// Makes [from, to) of a reserved region usable (zero-filled); false when the
// system refuses.
bool host_commit(uint8_t* base, size_t from, size_t to);
// Gives the pages of [from, to) (page-aligned) back to the system; they stay
// reserved and host_commit makes them usable again, zero-filled.
void host_decommit(uint8_t* base, size_t from, size_t to);
void host_release(uint8_t* base, size_t bytes);

// Raises the open-files limit to its maximum (printing what it does) and
// sets the signals a server process ignores. Called once by main.
void host_prepareprocess();

// Keeps an open file from the process's children (a child started later
// would otherwise hold it open, the log file for one, after we close it).
void host_privatefile(FILE* f);

// Test switch: with NYD_HIGHADDR=1 in the environment, the address space
// below 4 GiB is taken at once, so that every later allocation lands above
// it and a pointer cut to 32 bits cannot pass unnoticed. Nothing where the
// system already hands out high addresses.
void host_reservelow();

// Whether Memory::fullGC announces itself at mask 4 ("## fullGC").
extern const bool host_tracefullgc;

// Registers a file extension for this program in the system's file
// associations: 0, 1 when the platform has none (the native answers nil),
// -1 when the extension is too long.
int host_regsuffix(const char* extension);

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
