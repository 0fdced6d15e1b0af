// The date and time calls of the platform, behind one header so that a
// build for another platform replaces time_host.cpp alone.
#ifndef NYD_TIME_HOST_H
#define NYD_TIME_HOST_H

#include <cstdint>

// Broken-down time: seconds, minutes, hours, day of the month (1-31),
// month (0-11), full year, day of the week (0 Sunday), day of the year.
constexpr int HOSTTM_FIELDS = 8;

// Seconds since 1970, modulo 2^32.
uint32_t hosttime_now();

// Milliseconds of a clock that wraps; only differences mean something.
uint32_t hosttime_ms();

// The conversion of secs seconds since 1970 into out, as UTC (local 0) or
// local time (local 1). 0, or -1 when the platform cannot convert it.
int hosttime_broken(uint32_t secs, int local, int32_t out[HOSTTM_FIELDS]);

// The platform's ctime text of secs, without the final newline, into buf
// (at least 64 bytes). 0, or -1 when the platform cannot convert it.
int hosttime_ctime(uint32_t secs, char* buf, int size);

// Seconds since 1970 of the local date (seconds, minutes, hours, day of the
// month, month 0-11, full year), normalised as the platform does; -1 when
// the platform cannot represent it.
int64_t hosttime_mktime(const int32_t fields[6]);

#endif
