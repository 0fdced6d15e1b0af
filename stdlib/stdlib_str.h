// What the files of the string natives share: result helpers, ASCII case
// and digit helpers, and the natives that live outside stdlib_str.cpp.
#ifndef NYD_STDLIB_STR_H
#define NYD_STDLIB_STR_H

#include <climits>
#include <cstdint>

#include "memory.h"
#include "stdlib_native.h"

// The bytes and length of a string argument (block address).
inline uint8_t* STRBYTES(uint32_t addr) { return reinterpret_cast<uint8_t*>(STRSTART(addr)); }

// Pushes a new string of len bytes (contents undefined, zero byte set).
inline int strpushnew(Memory* m, int64_t len) {
  if (len < 0) return MTLERR_OM;
  if (len > MAX_LENGTH) return MTLERR_LENGTH;
  return m->pushnosrc(static_cast<int>(len));
}

// The value on the stack top replaces the nargs arguments below it.
inline int strreturn(Memory* m, int nargs) { return natresult(m, nargs + 1, m->get(0)); }

inline int strlower(int c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }
inline int strupper(int c) { return c >= 'a' && c <= 'z' ? c - 32 : c; }

// The value of a hexadecimal digit of either case, -1 for any other byte.
inline int strhexval(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// stdlib_strcodec.cpp
int stdlib_strtourl(void* context);
int stdlib_urltostr(void* context);
int stdlib_wordextr(void* context);
int stdlib_wordbuild(void* context);
int stdlib_lineextr(void* context);
int stdlib_linebuild(void* context);
int stdlib_strcheck(void* context);
int stdlib_strcrypt8(void* context);
int stdlib_struncrypt8(void* context);
int stdlib_strsign(void* context);
int stdlib_strsigni(void* context);
int stdlib_strtoxml(void* context);

// Word decoding of the string on the stack top, replaced by the list of
// lines; nil when a result cannot be allocated.
int wordextr(Memory* m);

// stdlib_strzip.cpp
int stdlib_zip(void* context);
int stdlib_unzip(void* context);

#endif
