/*
 * Rounds from up and to down to page boundaries, then asks mincore which pages between them are
 * resident and counts the low bit of each entry.
 */
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

#include "resident_pages.h"

size_t residentpages(const uint8_t* p, uint64_t from, uint64_t to) {
  const uint64_t page = static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
  from = (from + page - 1) & ~(page - 1);
  to &= ~(page - 1);
  if (to <= from) return 0;
  std::vector<unsigned char> v((to - from) / page);
  if (mincore(const_cast<uint8_t*>(p) + from, to - from, v.data()) != 0) return SIZE_MAX;
  size_t n = 0;
  for (unsigned char c : v) n += c & 1;
  return n;
}
