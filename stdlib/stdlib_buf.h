// Byte buffers and audio samples: the natives of the buffer table, spread
// over a few files, and what they share.
//
// A buffer and a string are the same raw block (length, bytes, a zero), so
// every native reads its samples straight from the block. Samples are
// little-endian and signed; loads and stores go through memcpy because the
// bytes of a block carry no sample type.
#ifndef NYD_STDLIB_BUF_H
#define NYD_STDLIB_BUF_H

#include <cstdint>
#include <cstring>

#include "stdlib_native.h"

// The i-th of the n arguments on the stack top (0 the first, pushed first).
inline uint32_t BUFARG(Memory* m, int n, int i) { return m->get(n - 1 - i); }
// An int argument; nil reads as 0.
inline int32_t BUFINT(Memory* m, int n, int i) { return VALTOINT(BUFARG(m, n, i)); }

// The bytes of a string or buffer word (nil: no bytes, length -1).
struct BufBytes {
  uint8_t* p = nullptr;
  int64_t len = -1;
};
inline BufBytes BUFBYTES(uint32_t w) {
  BufBytes b;
  if (w == NIL) return b;
  b.p = reinterpret_cast<uint8_t*>(STRSTART(VALTOPNT(w)));
  b.len = STRLEN(VALTOPNT(w));
  return b;
}

inline int16_t LOAD16(const uint8_t* p) {
  int16_t v;
  memcpy(&v, p, 2);
  return v;
}
inline int32_t LOAD32(const uint8_t* p) {
  int32_t v;
  memcpy(&v, p, 4);
  return v;
}
inline void STORE16(uint8_t* p, uint32_t v) {
  uint16_t x = static_cast<uint16_t>(v);
  memcpy(p, &x, 2);
}
inline void STORE32(uint8_t* p, uint32_t v) { memcpy(p, &v, 4); }

// Whole frames of `frame` bytes that `len` bytes hold from frame `pos` on.
inline int64_t BUFFRAMES(int64_t len, int64_t pos, int frame) { return len / frame - pos; }

// Float to int, truncating toward zero, saturated at the int32 range; NaN
// gives 0.
inline int32_t BUFF2I(float f) {
  if (!(f == f)) return 0;
  if (f >= 2147483647.0f) return INT32_MAX;
  if (f <= -2147483648.0f) return INT32_MIN;
  return static_cast<int32_t>(f);
}

// Natives (the functions behind the table in stdlib_buf.cpp).
int stdlib_bufMixStereo16(void* context);
int stdlib_bufMixMono16(void* context);
int stdlib_bufMixStereo16to32(void* context);
int stdlib_bufMixMono16to32(void* context);
int stdlib_bufMixStereo32to16(void* context);
int stdlib_bufMixStereo32to32(void* context);
int stdlib_bufMixStereo32Volume(void* context);
int stdlib_bufMixStereo16Volume(void* context);
int stdlib_bufMixMono16Volume(void* context);
int stdlib_bufMixStereo32Amp(void* context);
int stdlib_bufMixStereo16Amp(void* context);
int stdlib_bufFade(void* context);
int stdlib_strfusion(void* context);
int stdlib_compressorNew(void* context);
int stdlib_bufStereoCompressor32to16(void* context);
int stdlib_resonatorNew(void* context);
int stdlib_resonatorProcess(void* context);

#endif
