#include "arena.h"

#include <cstring>

#include "unx_host.h"

// Under AddressSanitizer, free blocks (but their two list words) are poisoned,
// so a stale reference into the heap is reported where it is used.
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define ARENA_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define ARENA_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define ARENA_POISON(p, n) ((void)(p), (void)(n))
#define ARENA_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

bool Arena::reserve() {
  // A word used as poison refers into the guard tail, so following it
  // faults at once.
  base = host_reserve(RESERVED, GUARD);
  if (!base) return false;
  top = 16;
  committed = 0;
  limit = RESERVED - GUARD;
  memset(small, 0, sizeof small);
  memset(bins, 0, sizeof bins);
  // The first step at once: the heap writes nil's block 0 before any allocation.
  if (!commit(top)) {
    release();
    return false;
  }
  return true;
}

void Arena::release() {
  if (!base) return;
  ARENA_UNPOISON(base, top);  // the next mapping may land here
  host_release(base, RESERVED);
  base = nullptr;
  limit = 0;
}

// Makes the space up to end usable, a whole step at a time so that the
// host is asked rarely.
bool Arena::commit(uint64_t end) {
  if (end <= committed) return true;
  uint64_t upto = (end + COMMITSTEP - 1) & ~uint64_t(COMMITSTEP - 1);
  if (upto > limit) upto = limit;
  if (!host_commit(base, committed, upto)) return false;
  committed = upto;
  return true;
}

static inline uint32_t binof(uint32_t words) { return 31 - __builtin_clz(words); }

uint32_t Arena::alloc(uint32_t words) {
  uint32_t a = take(words);
  if (a) ARENA_UNPOISON(at(a), size_t(words) * 4);
  return a;
}

uint32_t Arena::take(uint32_t words) {
  if (words <= SMALL_MAX) {
    uint32_t a = small[words];
    if (a) {
      small[words] = at(a)[1];
      return a;
    }
  } else {
    uint32_t a = allocbin(words);
    if (a) return a;
  }
  uint64_t bytes = uint64_t(words) * 4;
  if (top + bytes <= limit && commit(top + bytes)) {
    uint32_t a = static_cast<uint32_t>(top);
    top += bytes;
    return a;
  }
  // The top is exhausted: a small request may still be cut from a large free block.
  return words <= SMALL_MAX ? allocbin(words) : 0;
}

// First fit in the request's own bin, then the first block of any larger bin.
uint32_t Arena::allocbin(uint32_t words) {
  uint32_t b = binof(words);
  for (; b < 32; b++) {
    uint32_t prev = 0;
    for (uint32_t a = bins[b]; a; prev = a, a = at(a)[1]) {
      uint32_t have = at(a)[0] >> 2;
      if (have < words) continue;
      if (prev) at(prev)[1] = at(a)[1];
      else bins[b] = at(a)[1];
      // A remainder too small to be a block (1 or 2 words) stays with this one
      // and is lost when it is freed: rare, and never more than 2 words.
      if (have - words >= 3) free(a + words * 4, have - words);
      return a;
    }
  }
  return 0;
}

void Arena::free(uint32_t addr, uint32_t words) {
  uint32_t* p = at(addr);
  ARENA_UNPOISON(p, 8);
  ARENA_POISON(p + 2, size_t(words) * 4 - 8);
  p[0] = (words << 2) | FREE_KIND;
  if (words <= SMALL_MAX) {
    p[1] = small[words];
    small[words] = addr;
  } else {
    uint32_t b = binof(words);
    p[1] = bins[b];
    bins[b] = addr;
  }
}
