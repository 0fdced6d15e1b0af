// The incremental collector: tri-colour, non-moving, one block per step.
// Phase 0 starts a cycle, phase 1 blackens one gray block per step, phase 2
// sweeps one block per step. New blocks are born gray and the write barrier
// shades white blocks, so nothing reachable when a cycle ends is freed.
#include <cstdio>
#include <cstdlib>

#include "memory.h"
#include "terminal.h"
#include "unx_host.h"

void Memory::incGC(int budget) {
#ifdef NYD_GCHASH_BUILD
  hashstep(budget);
#endif
  gcwork += budget;
  switch (gcphase) {
    case 0: {
      gcswept = gcwork = gcfreed = gcfreedwords = gclive = 0;
      shade(root);
      for (uint32_t* p = stack.base + 1; p <= stack.pp; p++) shade(*p);
      gcphase = 1;
      break;
    }
    case 1: {
      if (graylist == GRAY_END) {
        gcphase = 2;
        listsweep = listblocks;
        listblocks = 0;
        break;
      }
      uint32_t a = graylist;
      uint32_t* b = BLOCK(a);
      graylist = b[HEADER_GC];
      b[HEADER_GC] = GC_BLACK;
      if ((b[HEADER_SIZETYPE] & 3) == TYPE_TAB) {
        uint32_t n = (b[HEADER_SIZETYPE] >> 2) - HEADER_LENGTH;
        for (uint32_t i = 0; i < n; i++) shade(b[HEADER_LENGTH + i]);
      }
      break;
    }
    default: {
      callcache = NIL;
      if (!listsweep) {
        endcycle();
        break;
      }
      uint32_t a = listsweep;
      uint32_t* b = BLOCK(a);
      listsweep = b[HEADER_LIST];
      gcswept++;
      int32_t words = static_cast<int32_t>(b[HEADER_SIZETYPE] >> 2);
      if (b[HEADER_GC] != GC_WHITE) {
        gclive += words;
        if (b[HEADER_GC] == GC_BLACK) b[HEADER_GC] = GC_WHITE;  // a gray block stays on the gray list
        b[HEADER_LIST] = listblocks;
        listblocks = a;
      } else {
        gcfreed++;
        gcfreedwords += words;
        size -= words;
        if ((b[HEADER_SIZETYPE] & 3) == TYPE_EXT) {
          FORGET f = EXTFORGET(a);
          if (f) f(this, EXTOBJ(a));
        }
        freeblock(a);
      }
      break;
    }
  }
}

void Memory::endcycle() {
  int64_t t = gcfreed ? int64_t(gcwork) / (4 * int64_t(gcfreed)) : 2 * int64_t(pace);
  if (t < 1) t = 1;
  if (t > 1000) t = 1000;
  pace = static_cast<int32_t>((pace + t) / 2 + 1);
  lastlive = gclive;
  lastliveext = extbytes >> 2;
  arena.tidy(static_cast<uint64_t>(gclive));
  if (!quietgc) {
    // One line per cycle: a trace. The share is computed in single
    // precision and truncated.
    int share = size ? static_cast<int>(static_cast<float>(gclive) / static_cast<float>(size) * 100.0f) : 0;
    if (size > GC_THRESHOLD_WORDS - 1)
      term->printf(TERM_TRACES, "#GC : (%d/%d->%d) %dM %d%c\n", gcfreed, gcswept, pace, size >> 18, share, '%');
    else
      term->printf(TERM_TRACES, "#GC : (%d/%d->%d) %dk %d%c\n", gcfreed, gcswept, pace, size >> 8, share, '%');
  }
  gccount++;
  gcphase = 0;
}

#ifdef NYD_GCHASH_BUILD
void Memory::hashstep(int budget) {
  const uint32_t words[] = {static_cast<uint32_t>(gcphase), graylist, listsweep, listblocks,
                            static_cast<uint32_t>(size), static_cast<uint32_t>(gcwork),
                            static_cast<uint32_t>(gcfreed), static_cast<uint32_t>(pace),
                            static_cast<uint32_t>(countdown), static_cast<uint32_t>(budget),
                            static_cast<uint32_t>(stack.depth()), static_cast<uint32_t>(stack.size)};
  for (uint32_t w : words) gchash = (gchash ^ w) * 0x100000001b3ull;
  gcsteps++;
}
#endif

#ifdef NYD_STRESS_BUILD

void Memory::fullGC() {
  if (host_tracefullgc && !quietgc) term->printf(4, "## fullGC\n");  // the stress mode's collections are silent
  while (gcphase == 0) incGC(0);
  while (gcphase != 0) incGC(0);
}

#else

// The steps of incGC (0) in a row, with the lists' heads in registers: the
// same blocks in the same order, the same forget calls.
void Memory::fullGC() {
  if (host_tracefullgc && !quietgc) term->printf(4, "## fullGC\n");  // the stress mode's collections are silent
  if (gcphase == 0) incGC(0);
  if (gcphase == 1) {
    uint8_t* const base = nyd_heapbase;
    uint32_t gray = graylist;
    while (gray != GRAY_END) {
#ifdef NYD_GCHASH_BUILD
      graylist = gray;
      hashstep(0);
#endif
      uint32_t* b = reinterpret_cast<uint32_t*>(base + gray);
      gray = b[HEADER_GC];
      b[HEADER_GC] = GC_BLACK;
      const uint32_t st = b[HEADER_SIZETYPE];
      if ((st & 3) == TYPE_TAB) {
        const uint32_t* s = b + HEADER_LENGTH;
        const uint32_t* const end = b + (st >> 2);
        for (; s < end; s++) {
          const uint32_t w = *s;
          if (w & 1) {  // nil's block 0 is black
            uint32_t* c = reinterpret_cast<uint32_t*>(base + (w - 1));
            if (c[HEADER_GC] == GC_WHITE) {
              c[HEADER_GC] = gray;
              gray = w - 1;
            }
          }
        }
      }
    }
    graylist = gray;
    incGC(0);  // the step that finds the gray list empty starts the sweep
  }
  if (gcphase == 2) {
    callcache = NIL;
    uint8_t* const base = nyd_heapbase;
    while (uint32_t a = listsweep) {
#ifdef NYD_GCHASH_BUILD
      hashstep(0);
#endif
      uint32_t* b = reinterpret_cast<uint32_t*>(base + a);
      listsweep = b[HEADER_LIST];
      gcswept++;
      const uint32_t st = b[HEADER_SIZETYPE];
      const int32_t words = static_cast<int32_t>(st >> 2);
      const uint32_t gc = b[HEADER_GC];
      if (gc != GC_WHITE) {
        gclive += words;
        if (gc == GC_BLACK) b[HEADER_GC] = GC_WHITE;  // a gray block stays on the gray list
        b[HEADER_LIST] = listblocks;
        listblocks = a;
      } else {
        gcfreed++;
        gcfreedwords += words;
        size -= words;
        if ((st & 3) == TYPE_EXT) {
          FORGET f = EXTFORGET(a);
          if (f) f(this, EXTOBJ(a));
        }
        arena.free(a, static_cast<uint32_t>(words));
      }
    }
    incGC(0);  // the step that finds the sweep list empty ends the cycle
  }
}

#endif

void Memory::collectall() {
  fullGC();  // finishes the cycle under way
  fullGC();  // and one whole cycle, which frees what was new in it
}

void Memory::reclaimdescriptors() {
  if (extdescriptors > 0) collectall();
}

void Memory::reclaim() {
  if (extbytes > 0) collectall();
}

#ifndef NYD_STRESS_BUILD

void Memory::freeblock(uint32_t addr) { arena.free(addr, BLOCK(addr)[HEADER_SIZETYPE] >> 2); }

#else

// "Refers" into the arena's guard tail; as a free block's second word it
// also tells the arena that the block is still held here.
static constexpr uint32_t POISON = Arena::HELD;
static constexpr uint64_t QUARANTINE_WORDS = 1u << 20;
static constexpr uint32_t POISON_MAX_WORDS = 4096;  // huge blocks: poison the start, don't touch every page

void Memory::freeblock(uint32_t addr) {
  uint32_t* b = BLOCK(addr);
  uint32_t words = b[HEADER_SIZETYPE] >> 2;
  if (!stress) {
    arena.free(addr, words);
    return;
  }
  b[HEADER_SIZETYPE] = (words << 2) | Arena::FREE_KIND;
  b[HEADER_GC] = POISON;
  uint32_t end = words < POISON_MAX_WORDS ? words : POISON_MAX_WORDS;
  for (uint32_t i = HEADER_LENGTH; i < end; i++) b[i] = POISON;
  // Queue it (link in the list word) and release the oldest ones.
  b[HEADER_LIST] = 0;
  if (quarantinetail) BLOCK(quarantinetail)[HEADER_LIST] = addr;
  else quarantinehead = addr;
  quarantinetail = addr;
  quarantinewords += words;
  while (quarantinewords > QUARANTINE_WORDS) {
    uint32_t old = quarantinehead;
    uint32_t w = BLOCK(old)[HEADER_SIZETYPE] >> 2;
    quarantinehead = BLOCK(old)[HEADER_LIST];
    if (!quarantinehead) quarantinetail = 0;
    quarantinewords -= w;
    arena.free(old, w);
  }
}

// Everything unreachable freed before every allocation, quietly.
void Memory::stressgc() {
  bool quiet = quietgc;
  int32_t savedpace = pace;
  quietgc = true;
  collectall();
  quietgc = quiet;
  pace = savedpace;
}

void Memory::stressfault(uint32_t w) {
  fprintf(stderr, "heap stress: reference %#x to a freed block\n", w);
  abort();
}

#endif
