#include "prodbuffer.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <climits>
#include <cstring>
#include <new>

Prodbuffer::Prodbuffer() : capacity(128), buffer(new char[128]), size(0) {}

Prodbuffer::~Prodbuffer() { delete[] buffer; }

void Prodbuffer::bigger() {
  char* grown = new char[2 * static_cast<size_t>(capacity)];
  memcpy(grown, buffer, capacity);
  delete[] buffer;
  buffer = grown;
  capacity *= 2;
}

int Prodbuffer::ensure(int n) {
  if (n < 0 || n > INT_MAX - size) return -1;
  int64_t need = static_cast<int64_t>(size) + n;
  if (need <= capacity) return 0;
  int64_t grown = capacity;
  while (grown < need) grown *= 2;
  if (grown > INT_MAX) grown = INT_MAX;
  char* b = new (std::nothrow) char[static_cast<size_t>(grown)];
  if (!b) return -1;
  memcpy(b, buffer, static_cast<size_t>(size));
  delete[] buffer;
  buffer = b;
  capacity = static_cast<int>(grown);
  return 0;
}

Prodbuffer* Prodbuffer::addchar(char c) {
  if (size >= capacity) bigger();
  buffer[size++] = c;
  return this;
}

int Prodbuffer::addstr(const char* bytes, int n) {
  if (n <= 0) return n;
  while (n > capacity - size) bigger();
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
  if (size + 4 >= capacity) bigger();
  memcpy(buffer + size, &blockaddr, 4);
  size += 4;
  return this;
}

Prodbuffer* Prodbuffer::printf(const char* format, ...) {
  for (;;) {
    int room = capacity - size - 1;
    if (room <= 0) {
      bigger();
      continue;
    }
    va_list args;
    va_start(args, format);
    int n = vsnprintf(buffer + size, static_cast<size_t>(room), format, args);
    va_end(args);
    if (n >= 0 && n < room) {
      size += n;
      return this;
    }
    bigger();
  }
}

void Prodbuffer::setint(int position, int v) {
  uint32_t u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; i++) buffer[position + i] = static_cast<char>(u >> (8 * i));
}
