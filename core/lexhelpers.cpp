/*
 * Implements the character tests and number readers declared in lexhelpers.h with plain ASCII
 * range checks. Text tests walk to the terminating zero, and the readers stop at the first byte
 * outside their digit set. Only nyd_decimal_literal reports overflow; nyd_atoi and nyd_htoi wrap
 * in unsigned arithmetic.
 */
#include "lexhelpers.h"

#include <cstdint>

int isletter(int c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }

int isnum(int c) { return c >= '0' && c <= '9'; }

int ishex(int c) { return isnum(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

int isletnum(int c) { return isletter(c) || isnum(c); }

int islabel(const char* s) {
  if (!isletter(*s)) return 0;
  for (s++; *s; s++)
    if (!isletnum(*s)) return 0;
  return 1;
}

int isxmllabel(const char* s) {
  if (!isletter(*s)) return 0;
  for (s++; *s; s++)
    if (!isletnum(*s) && *s != ':') return 0;
  return 1;
}

int isdecimal(const char* s) {
  for (; *s; s++)
    if (!isnum(*s)) return 0;
  return 1;
}

int ishexadecimal(const char* s) {
  for (; *s; s++)
    if (!ishex(*s)) return 0;
  return 1;
}

// "0x" alone is no number: without a digit it would read as 0.
int ishexliteral(const char* s) { return s[0] == '0' && s[1] == 'x' && s[2] && ishexadecimal(s + 2); }

int isfloat(const char* s) {
  if (!isnum(*s)) return 0;
  int dots = 0;
  for (; *s; s++) {
    if (*s == '.')
      dots++;
    else if (!isnum(*s))
      return 0;
  }
  // The first character must be a digit, so ".5" fails, while "5." passes with its one dot.
  return dots == 1;
}

// Masking with 15 keeps the index inside the 16-character table for any int, negative ones
// included.
char ctoh(int v) { return "0123456789abcdef"[v & 15]; }

int htoc(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return 0;
}

// Language ints wrap, so the sum is kept unsigned.
int nyd_atoi(const char* s) {
  bool negative = *s == '-';
  if (negative) s++;
  uint32_t v = 0;
  for (; isnum(*s); s++) v = v * 10u + static_cast<uint32_t>(*s - '0');
  if (negative) v = 0u - v;
  return static_cast<int>(v);
}

int nyd_decimal_literal(const char* digits, int negative, int* value) {
  // The negative bound is one larger: for "1073741824" with negative set, v reaches 0x40000000 and
  // negates to -1073741824.
  const uint32_t limit = negative ? 0x40000000u : 0x3fffffffu;
  uint32_t v = 0;
  for (; *digits; digits++) {
    if (!isnum(*digits)) return -1;
    uint32_t d = static_cast<uint32_t>(*digits - '0');
    // Tests v*10+d > limit without overflowing: with limit 0x3fffffff and d 4, v 107374182 fails,
    // since 1073741824 is past the limit.
    if (v > (limit - d) / 10u) return -1;
    v = v * 10u + d;
  }
  *value = static_cast<int>(negative ? 0u - v : v);
  return 0;
}

int nyd_htoi(const char* s) {
  uint32_t v = 0;
  for (; ishex(*s); s++) v = (v << 4) | static_cast<uint32_t>(htoc(*s));
  return static_cast<int>(v);
}
