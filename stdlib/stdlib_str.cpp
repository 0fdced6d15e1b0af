// The string natives: cutting, comparison, search and replacement, case,
// conversions, and the table that registers them with the codecs and the
// compressor. Strings are read by their stored length unless a native says
// it stops at the first zero byte.
#include <cstdio>
#include <cstring>

#include "compiler.h"
#include "stdlib_str.h"

// ---- cutting ----

// Pushes the bytes [start, start + len) of the string at depth `depth`; an
// empty piece is nil.
static int pushpiece(Memory* m, int depth, int64_t start, int64_t len) {
  // A non-positive length gives nil rather than an empty string. start is not checked here, so
  // callers must keep [start, start + len) inside the string.
  if (len <= 0) return m->push(NIL);
  // strpushnew pushes the new string, which moves the source one slot deeper; that is why it is
  // read at depth + 1.
  int k = strpushnew(m, len);
  if (k) return k;
  memcpy(STRSTART(VALTOPNT(m->get(0))), STRSTART(VALTOPNT(m->get(depth + 1))) + start, static_cast<size_t>(len));
  return 0;
}

static int stdlib_strcat(void* context) {
  Memory* m = NATMEM(context);
  uint32_t a = m->get(1), b = m->get(0);
  // With one side nil, the other side's word is returned as it is without building a new string.
  // With both nil the result is nil.
  if (a == NIL) return natresult(m, 2, b);
  if (b == NIL) return natresult(m, 2, a);
  int64_t la = STRLEN(VALTOPNT(a)), lb = STRLEN(VALTOPNT(b));
  int k = strpushnew(m, la + lb);
  if (k) return k;
  char* d = STRSTART(VALTOPNT(m->get(0)));
  memcpy(d, STRSTART(VALTOPNT(a)), static_cast<size_t>(la));
  memcpy(d + la, STRSTART(VALTOPNT(b)), static_cast<size_t>(lb));
  // The concatenation on the stack top replaces both arguments.
  return strreturn(m, 2);
}

static int stdlib_strleft(void* context) {
  Memory* m = NATMEM(context);
  uint32_t s = m->get(1), n = m->get(0);
  if (s == NIL || n == NIL) return natresult(m, 2, NIL);
  int64_t len = STRLEN(VALTOPNT(s)), want = VALTOINT(n);
  // The count is clamped to the length, and a negative count gives nil. For example, "hello",3
  // gives "hel" and "hi",5 gives "hi".
  int k = pushpiece(m, 1, 0, want < len ? want : len);
  return k ? k : strreturn(m, 2);
}

static int stdlib_strright(void* context) {
  Memory* m = NATMEM(context);
  uint32_t s = m->get(1), n = m->get(0);
  if (s == NIL || n == NIL) return natresult(m, 2, NIL);
  int64_t len = STRLEN(VALTOPNT(s)), want = VALTOINT(n);
  // A count above the length takes the whole string. For example, "hello",2 starts at 3 and gives
  // "lo". A negative count reaches pushpiece with len <= 0 and gives nil before any byte is read.
  if (want > len) want = len;
  int k = pushpiece(m, 1, len - want, want);
  return k ? k : strreturn(m, 2);
}

// A nil length takes the rest; a negative start eats into the length.
static int stdlib_strsub(void* context) {
  Memory* m = NATMEM(context);
  uint32_t s = m->get(2), st = m->get(1), ln = m->get(0);
  if (s == NIL || st == NIL) return natresult(m, 3, NIL);
  int64_t len = STRLEN(VALTOPNT(s)), start = VALTOINT(st);
  // A nil length means everything from start onward. For example, "hello",3,nil gives n = 2, which
  // is "lo". With "hello",-2,3, the length shrinks to 1 from start 0, giving "h".
  int64_t n = ln == NIL ? len - start : VALTOINT(ln);
  if (start < 0) {
    n += start;
    start = 0;
  }
  // The result is nil if nothing is left after that adjustment, or if start lies at or past the
  // end.
  if (n < 1 || start >= len) return natresult(m, 3, NIL);
  // The length is clamped to the end of the string. For example, "hello",3,10 gives "lo".
  if (n > len - start) n = len - start;
  int k = pushpiece(m, 2, start, n);
  return k ? k : strreturn(m, 3);
}

static int stdlib_strlen(void* context) {
  Memory* m = NATMEM(context);
  uint32_t s = m->get(0);
  // A nil string has length 0 rather than giving nil.
  return natresult(m, 1, INTTOVAL(s == NIL ? 0 : static_cast<int32_t>(STRLEN(VALTOPNT(s)))));
}

static int stdlib_strnthchar(void* context) {
  Memory* m = NATMEM(context);
  uint32_t s = m->get(1), i = m->get(0);
  if (s == NIL || i == NIL) return natresult(m, 2, NIL);
  int32_t n = VALTOINT(i);
  // The index must lie in [0, length). The byte comes back unsigned, as 0..255, because STRBYTES
  // reads uint8_t.
  if (n < 0 || static_cast<uint32_t>(n) >= STRLEN(VALTOPNT(s))) return natresult(m, 2, NIL);
  return natresult(m, 2, INTTOVAL(STRBYTES(VALTOPNT(s))[n]));
}

// Non-nil strings of the list, end to end; nil for the empty list.
static int stdlib_strcatlist(void* context) {
  Memory* m = NATMEM(context);
  uint32_t l = m->get(0);
  if (l == NIL) return 0;
  int64_t total = 0;
  // The first pass only sums lengths. The limit is checked after each string, so the total is
  // rejected before any allocation is made.
  for (uint32_t c = l; c != NIL; c = TABGET(VALTOPNT(c), 1)) {
    uint32_t s = TABGET(VALTOPNT(c), 0);
    if (s != NIL) total += STRLEN(VALTOPNT(s));
    if (total > MAX_LENGTH) return MTLERR_LENGTH;
  }
  int k = strpushnew(m, total);
  if (k) return k;
  char* d = STRSTART(VALTOPNT(m->get(0)));
  // The list is read again at depth 1, because the new string now sits on the stack top.
  for (uint32_t c = m->get(1); c != NIL; c = TABGET(VALTOPNT(c), 1)) {
    uint32_t s = TABGET(VALTOPNT(c), 0);
    if (s == NIL) continue;
    memcpy(d, STRSTART(VALTOPNT(s)), STRLEN(VALTOPNT(s)));
    d += STRLEN(VALTOPNT(s));
  }
  return strreturn(m, 1);
}

// ---- comparison ----

// Over the shorter length plus its zero byte, bytes unsigned.
static int stdlib_strcmp(void* context) {
  Memory* m = NATMEM(context);
  uint32_t a = m->get(1), b = m->get(0);
  int r;
  if (a == NIL || b == NIL) {
    // A nil argument sorts before any string, and two nils compare equal.
    r = a == b ? 0 : a == NIL ? -1 : 1;
  } else {
    uint32_t la = STRLEN(VALTOPNT(a)), lb = STRLEN(VALTOPNT(b));
    // The count includes the zero byte that follows the shorter string. For "ab" against "abc",
    // that zero meets 'c' and the result is -1. memcmp compares bytes as unsigned.
    r = memcmp(STRSTART(VALTOPNT(a)), STRSTART(VALTOPNT(b)), (la < lb ? la : lb) + 1);
    // The comparison result is normalised to exactly -1, 0 or 1.
    r = r < 0 ? -1 : r > 0 ? 1 : 0;
  }
  return natresult(m, 2, INTTOVAL(r));
}

// Zero-terminated texts, ASCII case ignored.
static int stdlib_strcmpi(void* context) {
  Memory* m = NATMEM(context);
  uint32_t a = m->get(1), b = m->get(0);
  int r;
  if (a == NIL || b == NIL) {
    r = a == b ? 0 : a == NIL ? -1 : 1;
  } else {
    const uint8_t *p = STRBYTES(VALTOPNT(a)), *q = STRBYTES(VALTOPNT(b));
    while (*p && strlower(*p) == strlower(*q)) p++, q++;
    int d = strlower(*p) - strlower(*q);
    r = d < 0 ? -1 : d > 0 ? 1 : 0;
  }
  return natresult(m, 2, INTTOVAL(r));
}

// ---- search ----

static bool sameat(const uint8_t* s, const uint8_t* p, int64_t n, bool nocase) {
  // The case-free form folds only the ASCII letters A to Z before comparing.
  if (!nocase) return memcmp(s, p, static_cast<size_t>(n)) == 0;
  for (int64_t i = 0; i < n; i++)
    if (strlower(s[i]) != strlower(p[i])) return false;
  return true;
}

static int strstrdo(void* context, bool nocase) {
  Memory* m = NATMEM(context);
  uint32_t s = m->get(2), p = m->get(1), st = m->get(0);
  // A nil string, pattern or start gives nil.
  if (s == NIL || p == NIL || st == NIL) return natresult(m, 3, NIL);
  const uint8_t *sb = STRBYTES(VALTOPNT(s)), *pb = STRBYTES(VALTOPNT(p));
  int64_t ls = STRLEN(VALTOPNT(s));
  // The case-free form measures the pattern up to its first zero byte. The exact form uses the
  // stored length.
  int64_t lp = nocase ? static_cast<int64_t>(strlen(reinterpret_cast<const char*>(pb))) : STRLEN(VALTOPNT(p));
  int64_t start = VALTOINT(st);
  // A negative start, or one too close to the end for the pattern to fit, gives nil. For example,
  // "hello","lo",3 gives 3, but a start of 4 gives nil. An empty pattern matches at start.
  if (start < 0 || start + lp > ls) return natresult(m, 3, NIL);
  for (int64_t i = start; i <= ls - lp; i++)
    if (sameat(sb + i, pb, lp, nocase)) return natresult(m, 3, INTTOVAL(static_cast<int32_t>(i)));
  return natresult(m, 3, NIL);
}

static int stdlib_strstr(void* context) { return strstrdo(context, false); }
static int stdlib_strstri(void* context) { return strstrdo(context, true); }

// Backwards from start; the case-free form clamps with the stored pattern
// length but compares its zero-terminated text, and a nil start gives nil.
static int strstrrevdo(void* context, bool nocase) {
  Memory* m = NATMEM(context);
  uint32_t s = m->get(2), p = m->get(1), st = m->get(0);
  // Only the exact form accepts a nil start, which means searching from the end.
  if (s == NIL || p == NIL || (nocase && st == NIL)) return natresult(m, 3, NIL);
  const uint8_t *sb = STRBYTES(VALTOPNT(s)), *pb = STRBYTES(VALTOPNT(p));
  int64_t ls = STRLEN(VALTOPNT(s)), lp = STRLEN(VALTOPNT(p));
  int64_t lcmp = nocase ? static_cast<int64_t>(strlen(reinterpret_cast<const char*>(pb))) : lp;
  int64_t start = st == NIL ? ls : VALTOINT(st);
  // The start is moved back so the pattern fits. For example, "abcabc","bc",nil starts at 6, moves
  // to 4 and finds 4. If the pattern is longer than the string, start goes negative and the result
  // is nil.
  if (start + lp > ls) start = ls - lp;
  for (int64_t i = start; i >= 0; i--)
    if (sameat(sb + i, pb, lcmp, nocase)) return natresult(m, 3, INTTOVAL(static_cast<int32_t>(i)));
  return natresult(m, 3, NIL);
}

static int stdlib_strstrrev(void* context) { return strstrrevdo(context, false); }
static int stdlib_strstrrevi(void* context) { return strstrrevdo(context, true); }

// ---- replacement ----

// Left to right without overlap; no pattern or no occurrence gives s itself.
static int strreplacedo(void* context, bool nocase) {
  Memory* m = NATMEM(context);
  uint32_t s = m->get(2), p = m->get(1), r = m->get(0);
  if (s == NIL || p == NIL || r == NIL) return natresult(m, 3, NIL);
  int64_t ls = STRLEN(VALTOPNT(s)), lr = STRLEN(VALTOPNT(r));
  const uint8_t* pb = STRBYTES(VALTOPNT(p));
  int64_t lp = nocase ? static_cast<int64_t>(strlen(reinterpret_cast<const char*>(pb))) : STRLEN(VALTOPNT(p));
  // An empty pattern returns s unchanged, so neither loop has to step past a zero-length match.
  if (lp == 0) return natresult(m, 3, s);
  const uint8_t* sb = STRBYTES(VALTOPNT(s));
  int64_t count = 0;
  // The counting pass steps exactly like the writing pass: a match skips its whole length, so
  // matches never overlap. For example, "aaa" with "aa" counts 1 match.
  for (int64_t i = 0; i + lp <= ls;) {
    if (sameat(sb + i, pb, lp, nocase)) {
      count++;
      i += lp;
    } else {
      i++;
    }
  }
  if (!count) return natresult(m, 3, s);
  // Each match changes the length by lr - lp. For example, "a.b.c" with "." and "--" gives 5 + 2*1
  // = 7, which is "a--b--c".
  int k = strpushnew(m, ls + count * (lr - lp));
  if (k) return k;
  // After the push, the three arguments lie one slot deeper, and they are read again from the
  // stack.
  s = m->get(3), p = m->get(2), r = m->get(1);
  sb = STRBYTES(VALTOPNT(s));
  pb = STRBYTES(VALTOPNT(p));
  const uint8_t* rb = STRBYTES(VALTOPNT(r));
  uint8_t* d = STRBYTES(VALTOPNT(m->get(0)));
  int64_t i = 0;
  while (i < ls) {
    // The bound check keeps the comparison inside s once fewer than lp bytes remain. Those bytes
    // are then copied one at a time.
    if (i + lp <= ls && sameat(sb + i, pb, lp, nocase)) {
      memcpy(d, rb, static_cast<size_t>(lr));
      d += lr;
      i += lp;
    } else {
      *d++ = sb[i++];
    }
  }
  return strreturn(m, 3);
}

static int stdlib_strreplace(void* context) { return strreplacedo(context, false); }
static int stdlib_strreplacei(void* context) { return strreplacedo(context, true); }

// ---- case ----

static int casedo(void* context, int (*map)(int)) {
  Memory* m = NATMEM(context);
  uint32_t s = m->get(0);
  // A nil argument stays on the stack as the result.
  if (s == NIL) return 0;
  int64_t len = STRLEN(VALTOPNT(s));
  int k = strpushnew(m, len);
  if (k) return k;
  const uint8_t* sb = STRBYTES(VALTOPNT(m->get(1)));
  uint8_t* d = STRBYTES(VALTOPNT(m->get(0)));
  // Each byte is mapped on its own, and only ASCII letters change.
  for (int64_t i = 0; i < len; i++) d[i] = static_cast<uint8_t>(map(sb[i]));
  return strreturn(m, 1);
}

static int stdlib_strlowercase(void* context) { return casedo(context, strlower); }
static int stdlib_struppercase(void* context) { return casedo(context, strupper); }

// ---- conversions ----

// Optional '-', decimal digits, 32-bit wrap-around; no blanks, no '+'.
static int stdlib_atoi(void* context) {
  Memory* m = NATMEM(context);
  uint32_t s = m->get(0);
  if (s == NIL) return 0;
  const uint8_t* p = STRBYTES(VALTOPNT(s));
  bool neg = *p == '-';
  if (neg) p++;
  uint32_t v = 0;
  while (*p >= '0' && *p <= '9') v = v * 10 + static_cast<uint32_t>(*p++ - '0');
  // Negation is done in unsigned arithmetic, so "-2147483648" gives INT32_MIN without signed
  // overflow.
  if (neg) v = 0u - v;
  return natresult(m, 1, INTTOVAL(static_cast<int32_t>(v)));
}

static int stdlib_htoi(void* context) {
  Memory* m = NATMEM(context);
  uint32_t s = m->get(0);
  if (s == NIL) return 0;
  const uint8_t* p = STRBYTES(VALTOPNT(s));
  uint32_t v = 0;
  // Hexadecimal digits of either case are read up to the first other byte, with no prefix. For
  // example, "ff" gives 255, and "0x10" gives 0 because the 'x' stops the loop.
  for (int d; (d = strhexval(*p)) >= 0; p++) v = v * 16 + static_cast<uint32_t>(d);
  return natresult(m, 1, INTTOVAL(static_cast<int32_t>(v)));
}

static int inttext(void* context, const char* format) {
  Memory* m = NATMEM(context);
  uint32_t n = m->get(0);
  // The 16 bytes are enough for "-2147483648" with its zero byte, or for eight hex digits.
  char text[16];
  // A nil argument gives the text "nil", not nil.
  if (n == NIL)
    strcpy(text, "nil");
  else
    snprintf(text, sizeof text, format, VALTOINT(n));
  int k = m->pushstring(text);
  return k ? k : strreturn(m, 1);
}

static int stdlib_itoa(void* context) { return inttext(context, "%d"); }
static int stdlib_itoh(void* context) { return inttext(context, "%x"); }

static int stdlib_ctoa(void* context) {
  Memory* m = NATMEM(context);
  uint32_t n = m->get(0);
  if (n == NIL) return 0;
  // Only the low 8 bits are kept, so 321 gives the single byte 65. A zero byte is kept as a
  // one-byte string.
  char c = static_cast<char>(VALTOINT(n) & 255);
  int k = m->pushbinary(&c, 1);
  return k ? k : strreturn(m, 1);
}

// The low 8 bits of each non-nil element; nil gives "".
static int stdlib_listtostr(void* context) {
  Memory* m = NATMEM(context);
  // The first pass counts the non-nil elements, which fixes the length of the result.
  int64_t n = 0;
  for (uint32_t c = m->get(0); c != NIL; c = TABGET(VALTOPNT(c), 1))
    if (TABGET(VALTOPNT(c), 0) != NIL) n++;
  int k = strpushnew(m, n);
  if (k) return k;
  uint8_t* d = STRBYTES(VALTOPNT(m->get(0)));
  for (uint32_t c = m->get(1); c != NIL; c = TABGET(VALTOPNT(c), 1)) {
    uint32_t e = TABGET(VALTOPNT(c), 0);
    // Each element keeps its low 8 bits only. For example, 322 gives 66.
    if (e != NIL) *d++ = static_cast<uint8_t>(VALTOINT(e));
  }
  return strreturn(m, 1);
}

// Built from the last byte back, one cell at a time on the stack top.
static int stdlib_strtolist(void* context) {
  Memory* m = NATMEM(context);
  uint32_t s = m->get(0);
  if (s == NIL) return 0;
  // The nil pushed here is the list built so far, and it sits just above s.
  int k = m->push(NIL);
  for (int64_t i = static_cast<int64_t>(STRLEN(VALTOPNT(s))) - 1; !k && i >= 0; i--) {
    // For each byte, the code pushes the byte and a copy of the list so far, and deftab(2) turns
    // the pair into a cell [byte, list]. For example, "ab" gives [98, nil] first and then [97,
    // [98, nil]].
    if (!(k = m->push(INTTOVAL(STRBYTES(VALTOPNT(s))[i]))) && !(k = m->push(m->get(1))) && !(k = m->deftab(2))) {
      // The new cell overwrites the accumulator's slot and is then dropped, so the stack depth
      // stays the same for each byte. Any error ends the loop.
      m->stackset(m->getslot(1), m->get(0));
      m->drop(1);
    }
  }
  return k ? k : strreturn(m, 1);
}

// Pairs swapped; an odd last byte trades places with the zero byte, which
// stays in the block, so the result ends with a zero byte of its own.
static int stdlib_strswap(void* context) {
  Memory* m = NATMEM(context);
  uint32_t s = m->get(0);
  if (s == NIL) return 0;
  int64_t len = STRLEN(VALTOPNT(s));
  int k = strpushnew(m, len);
  if (k) return k;
  const uint8_t* sb = STRBYTES(VALTOPNT(m->get(1)));
  uint8_t* d = STRBYTES(VALTOPNT(m->get(0)));
  // Adjacent bytes are swapped in pairs, so "abcd" gives "badc".
  for (int64_t i = 0; i + 1 < len; i += 2) {
    d[i] = sb[i + 1];
    d[i + 1] = sb[i];
  }
  // For an odd length, the last stored byte is set to zero. For example, "abc" gives "ba" followed
  // by a zero byte, and the length stays 3.
  if (len & 1) d[len - 1] = 0;
  return strreturn(m, 1);
}

// ---- the table ----

static const char* const stdlibstrname[] = {
    "strcat",      "strleft",      "strright",    "strsub",      "strlen",     "strcmp",     "strcmpi",
    "atoi",        "itoa",         "htoi",        "itoh",        "ctoa",       "strnthchar", "strstr",
    "strstri",     "strcatlist",   "strreplace",  "strreplacei", "strlowercase", "struppercase", "strtourl",
    "urltostr",    "listtostr",    "strtolist",   "wordextr",    "wordbuild",  "lineextr",   "linebuild",
    "strsign",     "strsigni",     "strtoxml",    "zip",         "unzip",      "strstrrev",  "strstrrevi",
    "strcheck",    "strcrypt8",    "struncrypt8", "strswap",
};
// Entries are matched to stdlibstrname by index. The codec and zip natives are declared in
// stdlib_str.h.
static const NATIVEVAL stdlibstrval[] = {
    NATIVEFUN(stdlib_strcat),      NATIVEFUN(stdlib_strleft),      NATIVEFUN(stdlib_strright),
    NATIVEFUN(stdlib_strsub),      NATIVEFUN(stdlib_strlen),       NATIVEFUN(stdlib_strcmp),
    NATIVEFUN(stdlib_strcmpi),     NATIVEFUN(stdlib_atoi),         NATIVEFUN(stdlib_itoa),
    NATIVEFUN(stdlib_htoi),        NATIVEFUN(stdlib_itoh),         NATIVEFUN(stdlib_ctoa),
    NATIVEFUN(stdlib_strnthchar),  NATIVEFUN(stdlib_strstr),       NATIVEFUN(stdlib_strstri),
    NATIVEFUN(stdlib_strcatlist),  NATIVEFUN(stdlib_strreplace),   NATIVEFUN(stdlib_strreplacei),
    NATIVEFUN(stdlib_strlowercase), NATIVEFUN(stdlib_struppercase), NATIVEFUN(stdlib_strtourl),
    NATIVEFUN(stdlib_urltostr),    NATIVEFUN(stdlib_listtostr),    NATIVEFUN(stdlib_strtolist),
    NATIVEFUN(stdlib_wordextr),    NATIVEFUN(stdlib_wordbuild),    NATIVEFUN(stdlib_lineextr),
    NATIVEFUN(stdlib_linebuild),   NATIVEFUN(stdlib_strsign),      NATIVEFUN(stdlib_strsigni),
    NATIVEFUN(stdlib_strtoxml),    NATIVEFUN(stdlib_zip),          NATIVEFUN(stdlib_unzip),
    NATIVEFUN(stdlib_strstrrev),   NATIVEFUN(stdlib_strstrrevi),   NATIVEFUN(stdlib_strcheck),
    NATIVEFUN(stdlib_strcrypt8),   NATIVEFUN(stdlib_struncrypt8),  NATIVEFUN(stdlib_strswap),
};
// Each code is the native's number of arguments: 3 for strsub, the searches, the replacements and
// the ciphers; 2 for strcheck.
static const int stdlibstrcode[] = {
    2, 2, 2, 3, 1, 2, 2, 1, 1, 1, 1, 1, 2, 3, 3, 1, 3, 3, 1, 1,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 3, 3, 2, 3, 3, 1,
};
// The types follow the same order as the names. The two cipher natives return the tuple [S I],
// which holds the string and the next key.
static const char* const stdlibstrtype[] = {
    "fun[S S]S",      "fun[S I]S",           "fun[S I]S",       "fun[S I I]S",     "fun[S]I",
    "fun[S S]I",      "fun[S S]I",           "fun[S]I",         "fun[I]S",         "fun[S]I",
    "fun[I]S",        "fun[I]S",             "fun[S I]I",       "fun[S S I]I",     "fun[S S I]I",
    "fun[list S]S",   "fun[S S S]S",         "fun[S S S]S",     "fun[S]S",         "fun[S]S",
    "fun[S]S",        "fun[S]S",             "fun[list I]S",    "fun[S]list I",    "fun[S]list list S",
    "fun[list list S] S", "fun[S]list S",    "fun[list S]S",    "fun[S]S",         "fun[S]I",
    "fun[S]Xml",      "fun[S]S",             "fun[S]S",         "fun[S S I]I",     "fun[S S I]I",
    "fun[S I]I",      "fun[S I I][S I]",     "fun[S I I][S I]", "fun[S]S",
};

// STR_NATIVES is the one count shared by the assertions and by the call to addnative.
constexpr int STR_NATIVES = 39;
static_assert(sizeof stdlibstrname / sizeof stdlibstrname[0] == STR_NATIVES, "39 string natives");
static_assert(sizeof stdlibstrval / sizeof stdlibstrval[0] == STR_NATIVES, "one value per name");
static_assert(sizeof stdlibstrcode / sizeof stdlibstrcode[0] == STR_NATIVES, "one code per name");
static_assert(sizeof stdlibstrtype / sizeof stdlibstrtype[0] == STR_NATIVES, "one type per name");

int Compiler::addstdlibstr() {
  // The 39 natives are registered from four tables whose order must agree.
  return addnative(STR_NATIVES, stdlibstrname, stdlibstrval, stdlibstrcode, stdlibstrtype, m);
}
