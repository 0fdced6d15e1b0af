// Dates and times on Windows (the twin of core/time_host.cpp). The C
// runtime knows no time before 1970.
#include <windows.h>

#include <cstring>
#include <ctime>

#include "time_host.h"
#include "time_tm.h"

uint32_t hosttime_now() { return static_cast<uint32_t>(time(nullptr)); }

// Milliseconds since the system started.
uint32_t hosttime_ms() { return GetTickCount(); }

int hosttime_broken(uint32_t secs, int local, int32_t out[HOSTTM_FIELDS]) {
  time_t t = static_cast<time_t>(secs);
  struct tm tm;
  if ((local ? localtime_s(&tm, &t) : gmtime_s(&tm, &t)) != 0) return -1;
  hosttime_fields(tm, out);
  return 0;
}

int hosttime_ctime(uint32_t secs, char* buf, int size) {
  time_t t = static_cast<time_t>(secs);
  if (size < 26 || ctime_s(buf, static_cast<size_t>(size), &t) != 0) return -1;
  size_t n = strlen(buf);
  if (n && buf[n - 1] == '\n') buf[n - 1] = 0;
  return 0;
}
