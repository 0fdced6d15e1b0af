#include "devicename.h"

#include <cstring>
#include <initializer_list>

namespace {

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether the n bytes equal the lower-case word, letters compared without case.
bool sameword(const char* name, size_t n, const char* word) {
  if (strlen(word) != n) return false;
  for (size_t i = 0; i < n; i++)
    if (lower(name[i]) != word[i]) return false;
  return true;
}

// The digits of the ports: 1 to 9, and the superscripts 1, 2 and 3 that
// Windows takes for them, in UTF-8 and in the Latin-1 code page.
bool portdigit(const char* d, size_t n) {
  if (n == 1) {
    unsigned char c = static_cast<unsigned char>(d[0]);
    return (c >= '1' && c <= '9') || c == 0xb9 || c == 0xb2 || c == 0xb3;
  }
  if (n != 2 || static_cast<unsigned char>(d[0]) != 0xc2) return false;
  unsigned char c = static_cast<unsigned char>(d[1]);
  return c == 0xb9 || c == 0xb2 || c == 0xb3;
}

}  // namespace

bool windowsdevicename(const char* name, size_t n) {
  // Windows reads the device from the name's start up to its first '.' or
  // ':', dropping the blanks that end it: "nul .txt" is NUL.
  size_t end = 0;
  while (end < n && name[end] != '.' && name[end] != ':') end++;
  while (end > 0 && name[end - 1] == ' ') end--;
  for (const char* word : {"con", "prn", "aux", "nul", "conin$", "conout$"})
    if (sameword(name, end, word)) return true;
  if (end < 4) return false;
  return (sameword(name, 3, "com") || sameword(name, 3, "lpt")) && portdigit(name + 3, end - 3);
}
