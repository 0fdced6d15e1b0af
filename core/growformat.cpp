/*
 * Formats into a heap buffer that doubles until vsnprintf's text fits, and shrinks an oversized
 * buffer back.
 */
#include "growformat.h"

#include <cstdio>

int growformat(char*& buffer, size_t& size, const char* format, va_list args) {
  for (;;) {
    va_list pass;
    // Each pass needs a fresh copy because vsnprintf consumes the list it is given.
    va_copy(pass, args);
    int n = vsnprintf(buffer, size - 1, format, pass);
    va_end(pass);
    if (n < 0) {
      buffer[0] = 0;
      return -1;
    }
    if (static_cast<size_t>(n) < size - 1) return n;
    delete[] buffer;
    size *= 2;
    buffer = new char[size];
  }
}

void growformat_trim(char*& buffer, size_t& size) {
  if (size <= GROWFORMAT_KEEP) return;
  delete[] buffer;
  size = GROWFORMAT_KEEP;
  buffer = new char[size];
  buffer[0] = 0;
}
