// Dates and times on Windows (the twin of core/time_host.cpp). The C
// runtime knows no time before 1970.
#include <windows.h>

#include <cstring>
#include <ctime>

#include "time_host.h"

uint32_t hosttime_now() { return static_cast<uint32_t>(time(nullptr)); }

// Milliseconds since the system started.
uint32_t hosttime_ms() { return GetTickCount(); }

int hosttime_broken(uint32_t secs, int local, int32_t out[HOSTTM_FIELDS]) {
  time_t t = static_cast<time_t>(secs);
  struct tm tm;
  if ((local ? localtime_s(&tm, &t) : gmtime_s(&tm, &t)) != 0) return -1;
  out[0] = tm.tm_sec;
  out[1] = tm.tm_min;
  out[2] = tm.tm_hour;
  out[3] = tm.tm_mday;
  out[4] = tm.tm_mon;
  out[5] = tm.tm_year + 1900;
  out[6] = tm.tm_wday;
  out[7] = tm.tm_yday;
  return 0;
}

int hosttime_ctime(uint32_t secs, char* buf, int size) {
  time_t t = static_cast<time_t>(secs);
  if (size < 26 || ctime_s(buf, static_cast<size_t>(size), &t) != 0) return -1;
  size_t n = strlen(buf);
  if (n && buf[n - 1] == '\n') buf[n - 1] = 0;
  return 0;
}

int64_t hosttime_mktime(const int32_t fields[6]) {
  struct tm tm;
  memset(&tm, 0, sizeof tm);
  tm.tm_sec = fields[0];
  tm.tm_min = fields[1];
  tm.tm_hour = fields[2];
  tm.tm_mday = fields[3];
  tm.tm_mon = fields[4];
  tm.tm_year = fields[5] - 1900;
  tm.tm_isdst = -1;
  time_t t = mktime(&tm);
  return t == static_cast<time_t>(-1) ? -1 : static_cast<int64_t>(t);
}
