/*
 * Copies a struct tm to and from the natives' field arrays, adding or removing the 1900 offset of
 * tm_year.
 */
#include "time_tm.h"

#include <cstring>

void hosttime_fields(const struct tm& tm, int32_t out[HOSTTM_FIELDS]) {
  out[0] = tm.tm_sec;
  out[1] = tm.tm_min;
  out[2] = tm.tm_hour;
  out[3] = tm.tm_mday;
  out[4] = tm.tm_mon;
  out[5] = tm.tm_year + 1900;
  out[6] = tm.tm_wday;
  out[7] = tm.tm_yday;
}

int64_t hosttime_mktime(const int32_t fields[6]) {
  struct tm tm;
  // Zeroing first sets every field that mktime reads but the caller does not give. mktime then
  // normalises values out of range: month 12 of 2020 becomes January 2021.
  memset(&tm, 0, sizeof tm);
  tm.tm_sec = fields[0];
  tm.tm_min = fields[1];
  tm.tm_hour = fields[2];
  tm.tm_mday = fields[3];
  tm.tm_mon = fields[4];
  tm.tm_year = fields[5] - 1900;
  tm.tm_isdst = -1;  // let the library decide whether summer time applies
  time_t t = mktime(&tm);
  return t == static_cast<time_t>(-1) ? -1 : static_cast<int64_t>(t);
}
