// Arena: the one reserved region that holds every heap block, and the
// allocator inside it. Addresses are byte offsets; offset 0 means "none",
// and the first 16 bytes are never handed out.
//
// Small blocks come from exact-size free lists (a block of n words goes back
// to list n when freed, so reuse costs no extra word); larger blocks from
// binned lists searched first-fit and split. Untouched space is taken from
// the top. Blocks never move.
#ifndef NYD_ARENA_H
#define NYD_ARENA_H

#include <cstddef>
#include <cstdint>

class Arena {
 public:
  static constexpr uint32_t SMALL_MAX = 64;  // words; larger blocks use the bins
  static constexpr uint32_t FREE_KIND = 3;   // kind bits of a free block's size word

  uint8_t* base = nullptr;

  Arena() = default;
  ~Arena() { release(); }
  Arena(const Arena&) = delete;
  Arena& operator=(const Arena&) = delete;

  bool reserve();
  void release();
  uint32_t alloc(uint32_t words);  // 0 when there is no room
  // alloc of a small block (words <= SMALL_MAX) from its free list or the
  // untouched top, inline; 0 sends the caller to alloc, which may also cut
  // it from a large free block.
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
    if (top + bytes > committed) return 0;  // take() commits the next step
    a = static_cast<uint32_t>(top);
    top += bytes;
    return a;
#endif
  }
  void free(uint32_t addr, uint32_t words);
  uint64_t topbytes() const { return top; }  // space ever touched, for statistics

 private:
  static constexpr size_t RESERVED = size_t(1) << 32;    // 4 GiB of address space
  static constexpr size_t GUARD = size_t(1) << 16;       // unmapped tail: poison words point here
  static constexpr size_t COMMITSTEP = size_t(1) << 20;  // space made usable at a time
  uint64_t top = 16;
  uint64_t limit = 0;
  uint64_t committed = 0;  // bytes from base that the host made usable
  uint32_t small[SMALL_MAX + 1] = {};
  uint32_t bins[32] = {};
  uint32_t take(uint32_t words);
  bool commit(uint64_t end);
  uint32_t allocbin(uint32_t words);
  uint32_t* at(uint32_t addr) const { return reinterpret_cast<uint32_t*>(base + addr); }
};

#endif
