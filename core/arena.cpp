#include "arena.h"

#include <cstdio>
#include <cstring>

#include "unx_host.h"

// Under AddressSanitizer, free blocks (but their size word, list link and
// given-back mark) are poisoned, so a stale reference into the heap is
// reported where it is used.
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define ARENA_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define ARENA_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define ARENA_POISON(p, n) ((void)(p), (void)(n))
#define ARENA_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

// A free block: word 0 its size word (free kind), word 1 the next block of
// its list, and in a block of the bins word 2 whether pages inside it were
// given back (then they are made usable again before any part of it is
// handed out; a small block never spans a whole given page). Blocks of 1 or 2
// words (the tail of a split) have only the size word and are on no list:
// they wait for a merge.
static constexpr int FREE_NEXT = 1;
static constexpr int FREE_GIVEN = 2;

bool Arena::reserve() {
  // A word used as poison refers into the guard tail, so following it
  // faults at once.
  refused[0] = 0;
  base = host_reserve(RESERVED, GUARD, refused, sizeof refused);
  if (!base) return false;
  top = hightop = 16;
  committed = 0;
  span = spanend = 0;
  freedsince = 0;
  taken = retained = givenback = 0;
  memset(demand, 0, sizeof demand);
  limit = RESERVED - GUARD;
  memset(small, 0, sizeof small);
  memset(bins, 0, sizeof bins);
  // The first step at once: the heap writes nil's block 0 before any allocation.
  if (!commit(top)) {
    release();
    snprintf(refused, sizeof refused, "its first pages cannot be made usable");
    return false;
  }
  return true;
}

void Arena::release() {
  if (!base) return;
  ARENA_UNPOISON(base, hightop);  // the next mapping may land here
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
static inline uint64_t pageup(uint64_t x, uint64_t page) { return (x + page - 1) & ~(page - 1); }
static inline uint64_t pagedown(uint64_t x, uint64_t page) { return x & ~(page - 1); }

uint32_t Arena::alloc(uint32_t words) {
  uint32_t a = take(words);
  if (a) ARENA_UNPOISON(at(a), size_t(words) * 4);
  return a;
}

uint32_t Arena::take(uint32_t words) {
  uint64_t bytes = uint64_t(words) * 4;
  if (words <= SMALL_MAX) {
    uint32_t a = small[words];
    if (a) {
      small[words] = at(a)[FREE_NEXT];
      return a;
    }
    if (span + bytes > spanend && !refill(words)) return 0;
    a = static_cast<uint32_t>(span);
    span += bytes;
    return a;
  }
  if (span + bytes <= spanend) {
    uint32_t a = static_cast<uint32_t>(span);
    span += bytes;
    return a;
  }
  uint32_t a = allocbin(words);
  if (a) return a;
  if (mergedue()) {
    merge(false);
    if ((a = allocbin(words))) return a;
  }
  return fromtop(bytes);
}

uint32_t Arena::fromtop(uint64_t bytes) {
  if (top + bytes > limit || !commit(top + bytes)) return 0;
  uint32_t a = static_cast<uint32_t>(top);
  top += bytes;
  taken += bytes;
  if (top > hightop) hightop = top;
  return a;
}

// A new span for a small request: the smallest listed block of the bins,
// else (after a merge when one is due) the committed space past the top.
bool Arena::refill(uint32_t words) {
  retirespan();
  for (int round = 0; round < 2; round++) {
    for (uint32_t b = binof(SMALL_MAX + 1); b < 32; b++) {
      uint32_t a = bins[b];
      if (!a) continue;
      bins[b] = at(a)[FREE_NEXT];
      uint64_t bytes = uint64_t(at(a)[0] >> 2) * 4;
      if (at(a)[FREE_GIVEN]) reuse(a, bytes, a + bytes);
      span = a;
      spanend = a + bytes;
      taken += bytes;
      return true;
    }
    if (round || !mergedue()) break;
    merge(false);
  }
  uint64_t bytes = uint64_t(words) * 4;
  if (top + bytes > limit || !commit(top + bytes)) return false;
  span = top;
  taken += committed - top;
  spanend = top = committed;
  if (top > hightop) hightop = top;
  return true;
}

// What is left of the span goes back as a free block.
void Arena::retirespan() {
  if (spanend > span) putfree(static_cast<uint32_t>(span), static_cast<uint32_t>((spanend - span) >> 2), 0);
  span = spanend = 0;
}

// First fit in the request's own bin, then the first block of any larger bin.
uint32_t Arena::allocbin(uint32_t words) {
  uint32_t b = binof(words);
  for (; b < 32; b++) {
    uint32_t prev = 0;
    for (uint32_t a = bins[b]; a; prev = a, a = at(a)[FREE_NEXT]) {
      uint32_t have = at(a)[0] >> 2;
      if (have < words) continue;
      if (prev) at(prev)[FREE_NEXT] = at(a)[FREE_NEXT];
      else bins[b] = at(a)[FREE_NEXT];
      uint32_t given = at(a)[FREE_GIVEN];
      uint64_t end = a + uint64_t(have) * 4;
      // Up to the rest's first words, which it keeps as a free block.
      if (given) reuse(a, uint64_t(words) * 4 + 12, end);
      if (have > words) putfree(a + words * 4, have - words, given);
      taken += uint64_t(words) * 4;
      return a;
    }
  }
  return 0;
}

void Arena::free(uint32_t addr, uint32_t words) {
  freedsince += words;
  putfree(addr, words, 0);
}

void Arena::putfree(uint32_t addr, uint32_t words, uint32_t given) {
  uint32_t* p = at(addr);
  if (words < 3) {
    ARENA_UNPOISON(p, 4);
    ARENA_POISON(p + 1, size_t(words) * 4 - 4);
    p[0] = (words << 2) | FREE_KIND;
    return;
  }
  ARENA_UNPOISON(p, 12);
  ARENA_POISON(p + 3, size_t(words) * 4 - 12);
  p[0] = (words << 2) | FREE_KIND;
  if (words <= SMALL_MAX) {
    p[FREE_NEXT] = small[words];
    small[words] = addr;
  } else {
    uint32_t b = binof(words);
    p[FREE_GIVEN] = given;
    p[FREE_NEXT] = bins[b];
    bins[b] = addr;
  }
}

void Arena::givepages(uint64_t from, uint64_t to) {
  from = pageup(from, PAGE);
  to = pagedown(to, PAGE);
  if (to <= from) return;
  host_decommit(base, from, to);
  givenback += to - from;
}

// Makes [addr, addr + bytes) of a block whose pages were given back usable
// again, never past the block's end.
void Arena::reuse(uint32_t addr, uint64_t bytes, uint64_t end) {
  uint64_t to = pageup(addr + bytes, PAGE);
  if (to > pageup(end, PAGE)) to = pageup(end, PAGE);
  host_commit(base, pagedown(addr, PAGE), to);
}

void Arena::tidy(uint64_t livewords) {
  demand[demandat++ % DEMAND_CYCLES] = taken;
  taken = 0;
  uint64_t keep = 0;
  for (uint64_t d : demand)
    if (d > keep) keep = d;
  bool due = freedsince >= MERGE_MIN_WORDS && freedsince * 8 >= top && top >= TIDY_MIN && top >= livewords * 16;
  // What was kept for a demand that has gone goes back now, whatever was freed since.
  bool stale = retained > keep + TIDY_MIN;
  if (due || stale) merge(true, keep);
}

// One walk in address order: runs of free blocks become one block each, the
// lists are rebuilt in address order (lower blocks served first), a free
// tail lowers the top; with giveback, large free blocks give back their
// inner pages, and the pages past the top go back, but for the first keep
// bytes of them (of blocks none of whose pages went back before: those
// are known to be backed). Without it (a request about to reuse the
// space), no page changes hands.
void Arena::merge(bool giveback, uint64_t keep) {
  retirespan();
  uint64_t budget = keep;  // free bytes still to keep backed
  bool tailgiven = false;  // the free tail held given-back pages
  uint32_t stail[SMALL_MAX + 1] = {};
  uint32_t btail[32] = {};
  memset(small, 0, sizeof small);
  memset(bins, 0, sizeof bins);
  auto isfree = [this](uint64_t a) {
    uint32_t h = at(static_cast<uint32_t>(a))[0];
    return (h & 3) == FREE_KIND && ((h >> 2) < 3 || at(static_cast<uint32_t>(a))[FREE_NEXT] != HELD);
  };
  uint64_t a = 16;
  while (a < top) {
    uint32_t words = at(static_cast<uint32_t>(a))[0] >> 2;
    if (!words) break;  // never happens in a sound heap; stop rather than loop
    if (!isfree(a)) {
      a += uint64_t(words) * 4;
      continue;
    }
    uint64_t start = a;
    uint32_t members = 0;
    bool given = false;
    do {
      words = at(static_cast<uint32_t>(a))[0] >> 2;
      if (words > SMALL_MAX && at(static_cast<uint32_t>(a))[FREE_GIVEN]) given = true;
      members++;
      a += uint64_t(words) * 4;
    } while (a < top && isfree(a));
    if (a >= top) {
      // A free tail: the top comes down, and what the host gave past it
      // goes back (after the walk).
      ARENA_POISON(base + start, a - start);
      top = start;
      tailgiven = given;
      break;
    }
    uint32_t total = static_cast<uint32_t>((a - start) >> 2);
    uint32_t addr = static_cast<uint32_t>(start);
    uint32_t* p = at(addr);
    if (total < 3) {
      ARENA_UNPOISON(p, 4);
      p[0] = (total << 2) | FREE_KIND;
      continue;
    }
    ARENA_UNPOISON(p, 12);
    ARENA_POISON(p + 3, size_t(total) * 4 - 12);
    // A block that holds given-back pages stays marked until it is reused;
    // one kept backed in part is marked too (its reuse makes the pages usable).
    uint64_t bytes = uint64_t(total) * 4;
    uint64_t kept = 0;
    if (giveback && !given && bytes >= RELEASE_MIN) {
      kept = budget < bytes ? budget : bytes;
      budget -= kept;
    }
    bool give = given || (giveback && bytes >= RELEASE_MIN && kept < bytes);
    if (giveback && give && !(given && members == 1)) givepages(start + 12 + kept, a);
    p[0] = (total << 2) | FREE_KIND;
    p[FREE_GIVEN] = give;
    p[FREE_NEXT] = 0;
    uint32_t *head, *tail;
    if (total <= SMALL_MAX) {
      head = &small[total];
      tail = &stail[total];
    } else {
      head = &bins[binof(total)];
      tail = &btail[binof(total)];
    }
    if (*tail) at(*tail)[FREE_NEXT] = addr;
    else *head = addr;
    *tail = addr;
  }
  // The pages past the top go back, but for whole steps of what commit
  // makes usable, as far as the budget goes, so that the same top asked for
  // again finds them all. A tail that held given-back pages goes whole, so
  // that the host makes them usable again when the top rises.
  if (giveback || tailgiven) {
    uint64_t end = pageup(top, PAGE);
    if (giveback && !tailgiven && committed > end) {
      uint64_t kept = pageup(budget, COMMITSTEP);
      if (kept > committed - end) kept = committed - end;
      budget -= kept < budget ? kept : budget;
      end += kept;
    }
    if (committed > end) {
      host_decommit(base, end, committed);
      givenback += committed - end;
      committed = end;
    }
  }
  if (giveback) retained = keep - budget;
  freedsince = 0;
}
