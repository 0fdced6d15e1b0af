// Arena: the one reserved region that holds every heap block, and the
// allocator inside it. Addresses are byte offsets; offset 0 means "none",
// and the first 16 bytes are never handed out.
//
// The space from 16 to the top is tiled with blocks, each starting with its
// size word (words << 2 | kind): the owner writes it on every block it gets
// before the next allocation, and free blocks carry the free kind. So the
// space can be walked in address order, which is how free neighbours merge.
//
// Small blocks come from exact-size free lists (a block of n words goes back
// to list n when freed, so reuse costs no extra word), or are cut in turn
// from the current span, a free block or a piece of fresh top taken whole.
// Larger blocks come from binned lists searched first-fit and split, then
// from the top. When freed words have piled up and a request would raise
// the top, a pass in address order merges adjacent free blocks and lowers
// the top over a free tail; after a collection cycle, once the space in use
// is well past what the live data needs, the same pass also gives the pages
// of large free blocks and those past the top back to the system. Blocks
// never move.
#ifndef NYD_ARENA_H
#define NYD_ARENA_H

#include <cstddef>
#include <cstdint>

class Arena {
 public:
  static constexpr uint32_t SMALL_MAX = 64;  // words; larger blocks use the bins
  static constexpr uint32_t FREE_KIND = 3;   // kind bits of a free block's size word
  // Second word of a free-kind block that its owner still holds (the heap
  // stress mode's quarantine): the arena neither lists nor merges it.
  static constexpr uint32_t HELD = 0xFFFFFFF1u;
  // Free blocks of at least this many bytes give their inner pages back.
  static constexpr uint64_t RELEASE_MIN = uint64_t(1) << 16;

  static constexpr size_t RESERVED = size_t(1) << 32;  // 4 GiB of address space

  uint8_t* base = nullptr;
  // Why the last reserve() failed, in the system's words ("" after success).
  char refused[128] = "";

  Arena() = default;
  ~Arena() { release(); }
  Arena(const Arena&) = delete;
  Arena& operator=(const Arena&) = delete;

  bool reserve();
  void release();
  uint32_t alloc(uint32_t words);  // words >= 3; 0 when there is no room
  // alloc of a small block (3 <= words <= SMALL_MAX) from its free list or
  // the current span, inline; 0 sends the caller to alloc.
  uint32_t allocsmall(uint32_t words) {
#if defined(__SANITIZE_ADDRESS__)
    (void)words;
    return 0;  // alloc unpoisons the block
#else
    uint32_t a = small[words];
    if (a) {
      small[words] = at(a)[1];
      return a;
    }
    uint64_t bytes = uint64_t(words) * 4;
    if (span + bytes > spanend) return 0;
    a = static_cast<uint32_t>(span);
    span += bytes;
    return a;
#endif
  }
  void free(uint32_t addr, uint32_t words);
  // After a collection cycle that left livewords live: the merging pass
  // that gives pages back, once the space in use is past four times the
  // live data (twice what the heap regrows to between full collections) and
  // the words freed since the last pass reach half of it. Heaps of a few
  // megabytes keep their pages: a page given back costs a fault when reused.
  //
  // A pass keeps backed as many free bytes as the program took from the
  // bins and the top in any of the last DEMAND_CYCLES cycles: a large block
  // freed and asked for again at every cycle (a file read in large pieces)
  // is not given back and faulted in again each time. Once that demand has
  // gone, the next cycle's pass gives back what was kept for it.
  void tidy(uint64_t livewords);
  // The pass itself, at once; with giveback, keep free bytes stay backed
  // (the lowest large free blocks first, then the tail).
  void merge(bool giveback = true, uint64_t keep = 0);

  uint64_t topbytes() const { return top; }  // end of the space in use
  uint64_t freedwords() const { return freedsince; }
  // Bytes given back to the system so far (pages of free blocks and of the tail).
  uint64_t givenbytes() const { return givenback; }
  // Free bytes that the last giving pass kept backed.
  uint64_t keptbytes() const { return retained; }

 private:
  static constexpr size_t GUARD = size_t(1) << 16;       // unmapped tail: poison words point here
  static constexpr size_t COMMITSTEP = size_t(1) << 20;  // space made usable at a time
  static constexpr uint64_t PAGE = 4096;
  static constexpr uint64_t TIDY_MIN = uint64_t(4) << 20;  // smaller heaps keep their pages
  static constexpr uint64_t MERGE_MIN_WORDS = uint64_t(1) << 16;  // freed words that make a pass worth it
  uint64_t top = 16;
  uint64_t hightop = 16;  // highest top so far (sanitizer bookkeeping)
  uint64_t limit = 0;
  uint64_t committed = 0;  // bytes from base that the host made usable
  uint64_t span = 0, spanend = 0;  // the current span, cut from its start
  uint64_t freedsince = 0;         // words freed by the owner since the last pass
  static constexpr int DEMAND_CYCLES = 4;
  uint64_t taken = 0;                     // bytes taken from the bins and the top since the last cycle
  uint64_t demand[DEMAND_CYCLES] = {};    // the same, in each of the last cycles
  unsigned demandat = 0;
  uint64_t retained = 0;  // free bytes the last giving pass kept backed
  uint64_t givenback = 0;  // bytes given back so far
  uint32_t small[SMALL_MAX + 1] = {};
  uint32_t bins[32] = {};
  uint32_t take(uint32_t words);
  bool commit(uint64_t end);
  uint32_t allocbin(uint32_t words);
  uint32_t fromtop(uint64_t bytes);
  bool refill(uint32_t words);
  void retirespan();
  void putfree(uint32_t addr, uint32_t words, uint32_t released);
  void givepages(uint64_t from, uint64_t to);
  void reuse(uint32_t addr, uint64_t bytes, uint64_t end);
  bool mergedue() const { return freedsince >= MERGE_MIN_WORDS && freedsince * 32 >= top; }
  uint32_t* at(uint32_t addr) const { return reinterpret_cast<uint32_t*>(base + addr); }
};

#endif
