// Prodbuffer: a byte buffer that grows by doubling, outside the heap.
// Multi-byte integers are written least significant byte first.
#ifndef NYD_PRODBUFFER_H
#define NYD_PRODBUFFER_H

#include <cstdint>

class Prodbuffer {
 public:
  Prodbuffer();
  ~Prodbuffer();
  Prodbuffer(const Prodbuffer&) = delete;
  Prodbuffer& operator=(const Prodbuffer&) = delete;

  void reinit() { size = 0; }
  Prodbuffer* addchar(char c);
  int addstr(const char* bytes, int n);
  void addint(int v);
  // Makes room for n more bytes without throwing: 0, or -1 when the size
  // would pass what an int counts or the allocation fails (nothing changes).
  int ensure(int n);
  Prodbuffer* addpnt(uint32_t blockaddr);  // a heap block's 32-bit offset
  Prodbuffer* printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void setchar(int position, char c) { buffer[position] = c; }
  void setint(int position, int v);
  void cut(int n) {
    if (n >= 0 && n < size) size = n;
  }
  int getsize() const { return size; }
  char* getstart() const { return buffer; }
  int getcapacity() const { return capacity; }

 private:
  int capacity;
  char* buffer;
  int size;
  void bigger();
};

#endif
