// Time and date natives. An int holds 31 bits, so a time is kept as the low
// 31 bits of the seconds since 1970, and the natives that take a time read
// the word as an unsigned 31-bit number (the word shifted right logically):
// the values of `time` and `mktime` then convert correctly up to 2038, even
// though they read as negative ints from 2004 on. Nil reads as 0.
#include "stdlib_native.h"
#include "stdlib_sys.h"
#include "time_host.h"

// The low 31 bits of n as an int word.
static uint32_t low31(uint32_t n) { return n << 1; }

static uint32_t secondsof(uint32_t w) { return w >> 1; }

int stdlib_time(void* context) { return NATMEM(context)->push(low31(hosttime_now())); }

int stdlib_time_ms(void* context) { return NATMEM(context)->push(low31(hosttime_ms())); }

int stdlib_ctime(void* context) {
  Memory* m = NATMEM(context);
  char text[64];
  if (hosttime_ctime(secondsof(m->get(0)), text, sizeof text)) return natresult(m, 1, NIL);
  int k = m->pushstring(text);
  if (k) return k;
  return natresult(m, 2, m->get(0));
}

// The 8-tuple of the broken-down time, or nil when the platform cannot
// convert the time.
static int brokentime(Memory* m, int local) {
  int32_t f[HOSTTM_FIELDS];
  if (hosttime_broken(secondsof(m->get(0)), local, f)) return natresult(m, 1, NIL);
  for (int i = 0; i < HOSTTM_FIELDS; i++) {
    int k = m->push(INTTOVAL(f[i]));
    if (k) return k;
  }
  int k = m->deftab(HOSTTM_FIELDS);
  if (k) return k;
  return natresult(m, 2, m->get(0));
}

int stdlib_localtime(void* context) { return brokentime(NATMEM(context), 1); }
int stdlib_gmtime(void* context) { return brokentime(NATMEM(context), 0); }

int stdlib_mktime(void* context) {
  Memory* m = NATMEM(context);
  int32_t f[6];
  for (int i = 0; i < 6; i++) f[i] = VALTOINT(m->get(5 - i));
  int64_t t = hosttime_mktime(f);
  return natresult(m, 6, low31(static_cast<uint32_t>(t)));
}
