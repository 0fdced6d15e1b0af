/*
 * Counts the whole 4096-byte pages between offsets from and to of p that VirtualQuery reports as
 * committed. It steps one region at a time and returns SIZE_MAX if a query fails.
 */
#include <windows.h>

#include <cstdint>

#include "resident_pages.h"

size_t residentpages(const uint8_t* p, uint64_t from, uint64_t to) {
  const uint64_t page = 4096;
  // From rounds up and to rounds down, so only pages wholly inside count. From 1 and to 8192 gives
  // one page.
  from = (from + page - 1) & ~(page - 1);
  to &= ~(page - 1);
  size_t n = 0;
  for (uint64_t at = from; at < to;) {
    MEMORY_BASIC_INFORMATION mbi;
    if (!VirtualQuery(p + at, &mbi, sizeof mbi)) return SIZE_MAX;
    uint64_t end = static_cast<uint64_t>(static_cast<const uint8_t*>(mbi.BaseAddress) - p) + mbi.RegionSize;
    if (end > to) end = to;
    if (mbi.State == MEM_COMMIT) n += (end - at) / page;
    at = end;
  }
  return n;
}
