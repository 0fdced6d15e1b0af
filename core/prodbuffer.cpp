#include "prodbuffer.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <climits>
#include <cstring>
#include <new>

#include "heap.h"

Prodbuffer::Prodbuffer() : capacity(128), buffer(new char[128]), size(0), limit(MAX_LENGTH) {}

Prodbuffer::~Prodbuffer() { delete[] buffer; }

// Doubles the capacity until need bytes fit, but never past the limit (the
// last step may stop short of a double there). 0, or -1 when need passes the
// limit or the allocation fails: nothing changes then.
static int growto(char*& buffer, int& capacity, int size, int limit, int64_t need) {
  if (need <= capacity) return 0;
  if (need > limit) return -1;
  int64_t grown = capacity;
  while (grown < need) grown *= 2;
  if (grown > limit) grown = limit;
  char* b = new (std::nothrow) char[static_cast<size_t>(grown)];
  if (!b) return -1;
  memcpy(b, buffer, static_cast<size_t>(size));
  delete[] buffer;
  buffer = b;
  capacity = static_cast<int>(grown);
  return 0;
}

bool Prodbuffer::room(int n) {
  if (!fail && ensure(n)) {
    fail = true;
    overlimit = n < 0 || n > limit - size;
  }
  return !fail;
}

int Prodbuffer::ensure(int n) {
  if (n < 0 || n > limit - size) return -1;
  return growto(buffer, capacity, size, limit, static_cast<int64_t>(size) + n);
}

Prodbuffer* Prodbuffer::addchar(char c) {
  if (room(1)) buffer[size++] = c;
  return this;
}

int Prodbuffer::addstr(const char* bytes, int n) {
  if (n <= 0) return n;
  if (!room(n)) return -1;
  memcpy(buffer + size, bytes, static_cast<size_t>(n));
  size += n;
  return n;
}

void Prodbuffer::addint(int v) {
  uint32_t u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; i++) addchar(static_cast<char>(u >> (8 * i)));
}

// Bytecode refers to native function records by their heap offset, which is
// what a pointer is on this heap; it is stored in host order like one.
Prodbuffer* Prodbuffer::addpnt(uint32_t blockaddr) {
  // Grows while size + 4 is not below the capacity, as the writers of
  // bytecode always found it.
  if (room(5)) {
    memcpy(buffer + size, &blockaddr, 4);
    size += 4;
  }
  return this;
}

// Formats into the free room; when the text does not fit, the room grows
// (by doubling) to what the formatter asked for and the text is formatted
// again. A formatter error drops the text like a failed append.
Prodbuffer* Prodbuffer::printf(const char* format, ...) {
  for (int want = 2; room(want);) {
    int free = capacity - size - 1;
    va_list args;
    va_start(args, format);
    int n = vsnprintf(buffer + size, static_cast<size_t>(free), format, args);
    va_end(args);
    if (n >= 0 && n < free) {
      size += n;
      return this;
    }
    if (n < 0 || n > INT_MAX - 2) {
      fail = true;
      break;
    }
    want = n + 2;
  }
  return this;
}

void Prodbuffer::trim(int keep) {
  if (capacity <= keep || keep < 1) return;
  char* b = new (std::nothrow) char[static_cast<size_t>(keep)];
  if (!b) return;  // keeps the larger array rather than lose the bytes
  if (size > keep) reinit();
  memcpy(b, buffer, static_cast<size_t>(size));
  delete[] buffer;
  buffer = b;
  capacity = keep;
}

void Prodbuffer::setint(int position, int v) {
  if (position < 0 || position > size - 4) return;
  uint32_t u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; i++) buffer[position + i] = static_cast<char>(u >> (8 * i));
}
