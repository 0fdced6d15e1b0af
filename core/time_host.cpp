/*
 * The Unix time calls, using the reentrant C conversions so that no shared static struct tm is
 * used. The fields are filled by hosttime_fields.
 */
#include "time_host.h"
#include "time_tm.h"

#include <cstring>
#include <ctime>

#include "unx_host.h"

uint32_t hosttime_now() { return static_cast<uint32_t>(time(nullptr)); }

// The event loop's clock already is the wrapping time of day in ms.
uint32_t hosttime_ms() { return host_timems(); }

int hosttime_broken(uint32_t secs, int local, int32_t out[HOSTTM_FIELDS]) {
  time_t t = static_cast<time_t>(secs);
  struct tm tm;
  if (!(local ? localtime_r(&t, &tm) : gmtime_r(&t, &tm))) return -1;
  hosttime_fields(tm, out);
  return 0;
}

int hosttime_ctime(uint32_t secs, char* buf, int size) {
  time_t t = static_cast<time_t>(secs);
  // ctime_r needs at least 26 bytes. Its text ends in a newline, which is cut so that the native
  // returns a single line.
  if (size < 26 || !ctime_r(&t, buf)) return -1;
  size_t n = strlen(buf);
  if (n && buf[n - 1] == '\n') buf[n - 1] = 0;
  return 0;
}
