// The part of the date natives' host calls that plain C covers on every
// platform: the host files only choose the thread-safe conversion.
#ifndef NYD_TIME_TM_H
#define NYD_TIME_TM_H

#include <cstdint>
#include <ctime>

#include "time_host.h"

// The broken-down time's fields in the order the natives list them.
void hosttime_fields(const struct tm& tm, int32_t out[HOSTTM_FIELDS]);

#endif
