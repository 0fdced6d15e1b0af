// Prodbuffer: a byte buffer that grows by doubling, outside the heap.
// Multi-byte integers are written least significant byte first.
//
// Appends never throw. When the buffer cannot grow (its size would pass the
// limit, MAX_LENGTH unless set otherwise, or the allocation fails) the append is
// dropped and the buffer is marked failed; every later append is dropped
// too until reinit, so the bytes kept are never a silently shortened
// output. Whoever turns the bytes into a value checks failed() first.
#ifndef NYD_PRODBUFFER_H
#define NYD_PRODBUFFER_H

#include <cstdint>

// What a shared or long-lived buffer keeps between the outputs it serves
// (see trim).
constexpr int PRODBUFFER_KEEP = 64 * 1024;

class Prodbuffer {
 public:
  Prodbuffer();
  ~Prodbuffer();
  Prodbuffer(const Prodbuffer&) = delete;
  Prodbuffer& operator=(const Prodbuffer&) = delete;

  void reinit() {
    size = 0;
    fail = false;
    overlimit = false;
  }
  Prodbuffer* addchar(char c);
  // n, or -1 when the bytes were dropped (see failed).
  int addstr(const char* bytes, int n);
  void addint(int v);
  // Makes room for n more bytes: 0, or -1 when the size would pass the
  // limit or the allocation fails (nothing changes, the buffer is not
  // marked failed).
  int ensure(int n);
  Prodbuffer* addpnt(uint32_t blockaddr);  // a heap block's 32-bit offset
  Prodbuffer* printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // Patch bytes already written; positions outside them are ignored (they
  // may have been dropped by a failed append).
  void setchar(int position, char c) {
    if (position >= 0 && position < size) buffer[position] = c;
  }
  void setint(int position, int v);
  void cut(int n) {
    if (n >= 0 && n < size) size = n;
  }
  int getsize() const { return size; }
  char* getstart() const { return buffer; }
  int getcapacity() const { return capacity; }
  bool failed() const { return fail; }
  // Failed because the size would have passed the limit (not for memory).
  bool pastlimit() const { return overlimit; }
  // The largest size the buffer may reach; MAX_LENGTH at construction, the
  // longest string its bytes may become.
  void setlimit(int n) { limit = n; }
  int getlimit() const { return limit; }
  // A buffer that served one large output gives the memory back: when the
  // capacity is past keep bytes it shrinks to keep, the bytes written kept
  // when they fit and else dropped (reinit). Shared buffers are trimmed
  // between their users, who never keep bytes there across calls.
  void trim(int keep);

 private:
  int capacity;
  char* buffer;
  int size;
  int limit;
  bool fail = false;
  bool overlimit = false;
  // Room for n more bytes, doubling the capacity as often as needed but not
  // past the limit; false (and failed) when that cannot be had.
  bool room(int n);
};

#endif
