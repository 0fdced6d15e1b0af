// Value words and heap blocks.
//
// A language value is one 32-bit word: an int n is n << 1, nil is 1, a float
// is its IEEE single bits with bit 0 cleared, and a reference is the block's
// address + 1. Every block lives in one reserved arena and its "address" is
// its byte offset in that arena, so references stay 32-bit on a 64-bit host.
// BLOCK() is the only place that turns an offset into a machine pointer.
#ifndef NYD_HEAP_H
#define NYD_HEAP_H

#include <cstdint>
#include <cstring>

extern uint8_t* nyd_heapbase;  // start of the arena of the running Memory

constexpr uint32_t NIL = 1;

// Block kinds (low two bits of the size word).
constexpr uint32_t TYPE_BINARY = 0;
constexpr uint32_t TYPE_TAB = 1;
constexpr uint32_t TYPE_EXT = 2;

// Header words, then the slots.
constexpr int HEADER_SIZETYPE = 0;
constexpr int HEADER_GC = 1;
constexpr int HEADER_LIST = 2;
constexpr int HEADER_LENGTH = 3;

// Collector colours (collector word); any other value is gray (a gray-list link).
constexpr uint32_t GC_WHITE = 0;
constexpr uint32_t GC_BLACK = 0xFFFFFFFFu;
constexpr uint32_t GRAY_END = 1;

inline uint32_t* BLOCK(uint32_t addr) { return reinterpret_cast<uint32_t*>(nyd_heapbase + addr); }
inline uint32_t BLOCKADDR(const void* p) {
  return static_cast<uint32_t>(static_cast<const uint8_t*>(p) - nyd_heapbase);
}

inline bool ISVALPNT(uint32_t w) { return (w & 1) && w != NIL; }
inline uint32_t VALTOPNT(uint32_t w) { return w - 1; }     // reference -> block address
inline uint32_t PNTTOVAL(uint32_t addr) { return addr + 1; }  // block address -> reference
inline uint32_t INTTOVAL(int32_t n) { return static_cast<uint32_t>(n) << 1; }
inline int32_t VALTOINT(uint32_t w) { return static_cast<int32_t>(w) >> 1; }

// Floats: a word keeps 23 of the single's 24 significant bits, so the bits
// of a single are rounded to nearest on that grid, ties to even. Bit 0 set
// means the value lies exactly between two neighbours: take the one whose
// bit 1 is clear. Adding bit 1 and clearing bit 0 does it: the carry runs
// on through the exponent, so the largest finite single becomes infinity.
// Clearing bit 0 alone would cut every result toward zero, and long
// computations would drift. A NaN is not rounded (the carry could reach
// the sign, and a NaN whose mantissa is bit 0 alone would become infinity):
// it is made quiet, which keeps it a NaN.
//
// FLOATROUND is the rounding alone, in two steps: adding 1 carries exactly
// when bits 1 and 0 are both set, and the mask clears bit 0 and, when bit 1
// was clear, bit 1 (which the addition may have set). The float
// instructions use it without the NaN test: their NaNs come from an operand
// (a word: bit 0 clear) or are the processor's default NaN, and a test
// there becomes a conditional move on the path of every float result.
inline uint32_t FLOATROUND(uint32_t bits) { return (bits + 1u) & (bits | ~3u); }
inline uint32_t FLOATBITSTOVAL(uint32_t bits) {
  if (__builtin_expect(bits + bits > 0xFF000000u, 0)) return (bits | 0x00400000u) & ~1u;
  return FLOATROUND(bits);
}
// The word of a float computed in single precision.
inline uint32_t FLOATTOVAL(float f) {
  uint32_t bits;
  memcpy(&bits, &f, sizeof bits);
  return FLOATBITSTOVAL(bits);
}
// The word of a result computed in double precision, rounded once: the
// single nearest to d is a word, or lies halfway between two words, and
// then d itself tells which is nearer (rounding that single again would go
// to the even one blindly: acos -1.0 would not be pi). Only an exact tie,
// a NaN or an infinity is left to the rule of single bits.
inline uint32_t DOUBLETOVAL(double d) {
  float f = static_cast<float>(d);
  uint32_t bits;
  memcpy(&bits, &f, sizeof bits);
  if (bits & 1u) {
    double s = static_cast<double>(f);
    bool negative = bits >> 31;
    if (negative ? d < s : d > s) return bits + 1u;  // away from zero (the largest single: infinity)
    if (negative ? d > s : d < s) return bits - 1u;
  }
  return FLOATBITSTOVAL(bits);
}
inline float VALTOFLOAT(uint32_t w) {
  float f;
  memcpy(&f, &w, sizeof f);
  return f;
}

inline uint32_t HEADERSIZE(uint32_t addr) { return BLOCK(addr)[HEADER_SIZETYPE] >> 2; }  // words, header included
inline uint32_t HEADERTYPE(uint32_t addr) { return BLOCK(addr)[HEADER_SIZETYPE] & 3; }
inline uint32_t TABLEN(uint32_t addr) { return HEADERSIZE(addr) - HEADER_LENGTH; }
inline uint32_t* TABSTART(uint32_t addr) { return BLOCK(addr) + HEADER_LENGTH; }
inline uint32_t TABGET(uint32_t addr, uint32_t i) { return BLOCK(addr)[HEADER_LENGTH + i]; }
// Plain store: only for words that are never references, or slots of a new
// block that no collection step has seen yet.
inline void TABSETRAW(uint32_t addr, uint32_t i, uint32_t w) { BLOCK(addr)[HEADER_LENGTH + i] = w; }

// Strings: raw block, slot 0 the length in bytes, then the bytes and a zero.
inline uint32_t STRLEN(uint32_t addr) { return BLOCK(addr)[HEADER_LENGTH]; }
inline char* STRSTART(uint32_t addr) { return reinterpret_cast<char*>(BLOCK(addr) + HEADER_LENGTH + 1); }
inline uint32_t STRSLOTS(uint32_t len) { return (len >> 2) + 2; }

// The largest int a value word holds (31 bits), and so the longest string or
// byte buffer and the largest table: every length a program reads back with
// strlen or tablen is then right.
constexpr int32_t MAX_LENGTH = 0x3fffffff;

// Machine pointers live only in raw and external blocks, copied as bytes.
inline void* RAWPNTGET(const uint32_t* slot) {
  void* p;
  memcpy(&p, slot, sizeof p);
  return p;
}
inline void RAWPNTSET(uint32_t* slot, const void* p) { memcpy(slot, &p, sizeof p); }

constexpr uint32_t PNTSLOTS = sizeof(void*) / 4;  // slots of one machine pointer

// External blocks: slot 0 the object pointer, slot 1 the forget function,
// each a machine word (PNTSLOTS 32-bit slots).
constexpr uint32_t EXTSLOTS = 2 * PNTSLOTS;
inline void* EXTOBJ(uint32_t addr) { return RAWPNTGET(TABSTART(addr)); }
inline void* EXTFORGETPNT(uint32_t addr) { return RAWPNTGET(TABSTART(addr) + PNTSLOTS); }
inline void EXTSETOBJ(uint32_t addr, void* obj) { RAWPNTSET(TABSTART(addr), obj); }
inline void EXTSETFORGETPNT(uint32_t addr, void* f) { RAWPNTSET(TABSTART(addr) + PNTSLOTS, f); }

// The pointer held by a pushpnt block.
inline void* PNTBLOCKGET(uint32_t addr) { return RAWPNTGET(TABSTART(addr)); }

#endif
