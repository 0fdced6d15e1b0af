// The process's platform calls: the heap's address space, the process
// limits and signals, waiting on descriptors and the millisecond clock.
// The Windows build replaces unx_host.cpp with win32/win_host.cpp.
#ifndef NYD_UNX_HOST_H
#define NYD_UNX_HOST_H

#include <cstddef>
#include <cstdint>
#include <cstdio>

// Reserves bytes of address space for the heap, the last guard bytes of it
// never usable; null when refused, with the system's reason written into
// why (whysize bytes, zero-terminated). The space below the guard becomes
// usable through host_commit.
uint8_t* host_reserve(size_t bytes, size_t guard, char* why, size_t whysize);
// Makes [from, to) of a reserved region usable (zero-filled); false when the
// system refuses.
bool host_commit(uint8_t* base, size_t from, size_t to);
// Gives the pages of [from, to) (page-aligned) back to the system; they stay
// reserved and host_commit makes them usable again, zero-filled.
void host_decommit(uint8_t* base, size_t from, size_t to);
void host_release(uint8_t* base, size_t bytes);

// Raises the open-files limit to its maximum (printing what it does; on
// Windows the C library's streams, silently) and sets the signals a server
// process ignores. Called once by main (WinMain).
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

// One descriptor of a wait: the events asked for (HOSTWAIT_READ,
// HOSTWAIT_WRITE, HOSTWAIT_HANGUP) and those found. A descriptor with a
// pending error or a hang-up is found ready for whatever it asked, so that
// its callbacks hear of it; HOSTWAIT_HANGUP asks for that alone, and is
// found only then (for a socket: reset, refused or broken, never a mere
// end of the peer's side).
constexpr short HOSTWAIT_READ = 1;
constexpr short HOSTWAIT_WRITE = 2;
constexpr short HOSTWAIT_HANGUP = 4;
struct HostWaitFd {
  int fd;
  short events;
  short ready;
};

// Waits until one of the n descriptors is ready for what it asks, or
// timeoutms milliseconds have passed (no time-out when negative); any
// descriptor number is served; an entry whose fd is negative waits for
// nothing. Sets every entry's ready events. The number
// of ready entries, 0 at the time-out, -1 on failure, a closed descriptor
// among them included (nothing is then ready).
typedef int (*HOSTWAIT)(HostWaitFd* fds, int n, int timeoutms);
int host_wait(HostWaitFd* fds, int n, int timeoutms);

// Time of day in milliseconds as a 32-bit count that wraps.
typedef uint32_t (*HOSTCLOCK)();
uint32_t host_timems();

#endif
