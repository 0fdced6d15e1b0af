// Memory: the heap, the value stack, the root list and the incremental
// collector. One Memory per process; it is the context of most natives.
#ifndef NYD_MEMORY_H
#define NYD_MEMORY_H

#include <cstdint>
#include <vector>

#include "arena.h"
#include "heap.h"

class Memory;
class Terminal;
class FileSystem;
class Util;
class Winutil;

// Release function of an external block's native object. It frees the object,
// may print a trace at mask 4, allocates nothing and runs no language code.
typedef void (*FORGET)(Memory* m, void* obj);

// A native function: called with its record's context, reads its arguments
// from the value stack and leaves one result in their place; 0 or an error.
typedef int (*NATIVE)(void* context);

inline FORGET EXTFORGET(uint32_t addr) { return reinterpret_cast<FORGET>(EXTFORGETPNT(addr)); }
inline void EXTSETFORGET(uint32_t addr, FORGET f) { EXTSETFORGETPNT(addr, reinterpret_cast<void*>(f)); }

// Called when the machine must stop (stack overflow, run-time error, exit).
// Start-up installs the real stop; the default only silences the terminal.
typedef void (*ABORTHOOK)(Memory* m, int code);
extern ABORTHOOK nyd_aborthook;

// Error codes.
constexpr int MTLERR_OM = -1;
constexpr int MTLERR_OP = -2;
constexpr int MTLERR_DIV = -3;
constexpr int MTLERR_RET = -4;
constexpr int MTLERR_NOFUN = -5;
constexpr int MTLERR_SN = -6;
constexpr int MTLERR_TYPE = -7;
constexpr int MTLERR_ABORT = -8;
// A string or byte buffer longer than MAX_LENGTH was asked for. Unlike the
// codes above it does not end the run: a native that answers it fails as
// for bad input, with nil and a warning (Interpreter::callnative). Only the
// pushing operations (and natives) answer it, before allocating anything;
// the store operations answer 0 as for any refused allocation.
constexpr int MTLERR_LENGTH = -16;

constexpr int STACK_FIRST_SIZE = 128;
// The most the value stack may take, in MiB: NYD_STACK when it holds a
// positive number, else the default. Frames keep stack indexes as 31-bit
// ints, which caps it at 4096 MiB (2^30 words).
constexpr int STACK_DEFAULT_MIB = 128;
constexpr int STACK_MAX_MIB = 4096;
constexpr int STACK_WORDS_PER_MIB = (1 << 20) / 4;
constexpr int STACK_DEFAULT_WORDS = STACK_DEFAULT_MIB * STACK_WORDS_PER_MIB;
constexpr int GC_THRESHOLD_WORDS = 262144;  // full collections start past 1 MiB of heap

// The value stack: slot 0 is never used, the first value goes into slot 1.
// Positions are indexes; a push may move the array.
struct Stack {
  int size = 0;              // capacity in words
  uint32_t* base = nullptr;  // word array
  uint32_t* pp = nullptr;    // top value (== base when empty)
  int bound = STACK_DEFAULT_WORDS;  // the capacity never passes it

  int depth() const { return static_cast<int>(pp - base); }
  int bigger(Memory* m);
  // The bound in words for the setting's text (NYD_STACK, in MiB; null when
  // unset): a positive decimal number, capped at STACK_MAX_MIB; anything
  // else gives the default.
  static int boundwords(const char* setting);
};

class Memory {
 public:
  // Heap lists and statistics.
  uint32_t listblocks = 0;  // allocation list head (0: empty)
  uint32_t listsweep = 0;   // sweep list head
  int32_t size = 0;         // heap size in words, headers included
  uint32_t root = NIL;      // root list head (value word)
  int32_t gcswept = 0, gcwork = 0, gcfreed = 0, gcfreedwords = 0, gclive = 0;
  int32_t lastlive = 0;  // words live at the end of the last completed cycle
  int32_t gccount = 0;   // completed cycles
  int gcphase = 0;       // 0 between cycles, 1 tracing, 2 sweeping
  uint32_t graylist = GRAY_END;
  int32_t pace = 20;       // budget of a step; the interpreter steps every `pace` instructions
  int32_t countdown = 20;  // instructions left before the interpreter's next step
  // Native memory held by external objects (pixels, limbs, codec state), as
  // their natives declare it, and its words at the end of the last cycle.
  // Counted with the heap words toward full collections, so that dropped
  // native objects bring collections as dropped strings do.
  int64_t extbytes = 0;
  int64_t lastliveext = 0;
  // Descriptors (open files) held by external objects, as their natives
  // declare them: what a collection may close when the system has none left.
  int64_t extdescriptors = 0;
  // A function value whose record, reference, globals and bytecode blocks
  // are all gray or black, so that calling it again needs no barrier on
  // them; nil when none. Only a sweep step turns a block white (or frees
  // it), and every sweep step forgets it.
  uint32_t callcache = NIL;
  int stopped = 0;
  // The process's status at its end: 1 once the launch failed (no boot
  // file, a compile error, no main) or a run-time error stopped the machine.
  int exitstatus = 0;
  Stack stack;
  Terminal* term;
  FileSystem* filesystem;
  Util* util;
  Winutil* winutil = nullptr;

  Memory(Terminal* t, FileSystem* fs);
  ~Memory();
  int start();
  void stop();

  // Allocation: block addresses, 0 when the allocator fails.
  uint32_t malloc(int n, int kind);
  uint32_t mallocClear(int n);
  uint32_t mallocExternal(void* obj, FORGET forget);
  uint32_t storebinary(const char* bytes, int length);
  uint32_t storestring(const char* text);
  uint32_t storenosrc(int length);
  // malloc (n, TYPE_TAB) for a small table when no collection is due: the
  // same block at the same address, inline. 0 when malloc itself must run.
  inline uint32_t malloctab(uint32_t n);
  // Writes a fresh block's header, born gray, at the head of the block list.
  inline uint32_t linkblock(uint32_t a, uint32_t words, int kind);

  // Pushing: 0, or -1 when out of memory; a string longer than MAX_LENGTH
  // is refused with MTLERR_LENGTH.
  inline int push(uint32_t w);
  int pushstring(const char* text);
  int pushbinary(const char* bytes, int length);
  int pushnosrc(int length);
  int pushpnt(void* address);
  int pushmalloc(int n, int kind);
  int pushmallocClear(int n);
  int pushExternal(void* obj, FORGET forget);
  int deftab(int n);
  // Shortens the string block a in place to length bytes (fewer than it
  // holds; else nothing changes): the words past them go back to the arena
  // as a free block. A result made as long as it may get is cut this way to
  // what came, without a copy.
  void cutstring(uint32_t a, int length);

  // Stack access. Index 0 is the top, 1 the value below it, and so on.
  uint32_t pull() { return *stack.pp--; }
  void drop(int n) { stack.pp -= n; }
  uint32_t get(int i) const { return stack.pp[-i]; }
  uint32_t* getslot(int i) { return stack.pp - i; }  // valid until the next push

  // Stores through the write barrier.
  inline void stackset(uint32_t* slot, uint32_t w);
  inline void tabset(uint32_t addr, uint32_t i, uint32_t w);

  int addroot(uint32_t addr);
  void removeroot(uint32_t addr);

  static const char* errorname(int code);
  int getmemorytotal() const { return size; }
  int getmemoryused() const { return lastlive; }
  int getstacktotal() const { return stack.size; }
  int getstackused() const { return stack.depth(); }
  int getstatgc() const { return gccount; }
  // Bytes of the arena in use: blocks, free blocks between them, the span.
  uint64_t arenabytes() const { return arena.topbytes(); }
  // The allocator, for its statistics (pages given back, kept).
  const Arena& getarena() const { return arena; }

  // Collector (gc.cpp).
  void incGC(int budget);
  void fullGC();
  // Everything unreachable freed, blocks made during the cycle under way
  // included: that cycle is finished, then one whole cycle runs.
  void collectall();

  // A native declares the bytes its object gained (positive) or gave back
  // (negative): when it makes the object, when the object grows or shrinks,
  // and when the object is released (forget function or explicit destroy).
  // Declaring allocates nothing and runs no collection.
  void external(int64_t bytes) { extbytes += bytes; }
  // Whether the next allocation starts full collections: past 1 MiB, and past
  // twice what the last cycle found live; native memory counts as heap words.
  bool fullgcdue() const {
    int64_t total = int64_t(size) + (extbytes >> 2);
    return total > GC_THRESHOLD_WORDS && total > 2 * (int64_t(lastlive) + lastliveext);
  }
  int64_t getexternal() const { return extbytes; }
  // A native declares the descriptors its object took (positive) or closed
  // (negative); declaring allocates nothing and runs no collection.
  void descriptors(int n) { extdescriptors += n; }
  int64_t getdescriptors() const { return extdescriptors; }
  // An open refused for want of descriptors: full collections that close
  // the files only garbage still holds, before the caller tries once more.
  // Only where the caller holds no block that the collector cannot reach.
  // Does nothing while no object holding a descriptor is declared. The
  // FileSystem given at construction runs it for every File it opens.
  void reclaimdescriptors();
  // Last resort of a native whose large allocation failed: full collections
  // that release the native objects only garbage still holds, before it
  // tries once more. Only where the native holds no block that the
  // collector cannot reach. Does nothing while no native memory is declared.
  void reclaim();

  // Natives' contexts: a native's function record holds the int index of its
  // context here, never the machine pointer itself.
  int addcontext(void* ctx);
  void* getcontext(int index) const { return contexts[index]; }

  // Write barrier: a reference to a white block shades it gray.
  inline void shade(uint32_t w);

  // Stress mode: collections before every allocation, freed blocks poisoned.
  bool stressmode() const { return stress; }

#ifdef NYD_GCHASH_BUILD
  // A hash of the collector's state taken at every step, and the number of
  // steps: two builds that agree on them paced and collected alike.
  uint64_t gchash = 0xcbf29ce484222325ull;
  uint64_t gcsteps = 0;
#endif

 private:
  Arena arena;
  std::vector<void*> contexts;
  bool stress = false;
  bool quietgc = false;  // no statistics line (stress collections)
#ifdef NYD_STRESS_BUILD
  // Freed blocks wait here, poisoned, before the arena may hand them out
  // again, so that a stale reference meets poison rather than a new block.
  uint32_t quarantinehead = 0, quarantinetail = 0;
  uint64_t quarantinewords = 0;
  void stressgc();
  void stressfault(uint32_t w);
#endif
  void freeblock(uint32_t addr);
  void endcycle();
#ifdef NYD_GCHASH_BUILD
  void hashstep(int budget);
#endif
};

inline void Memory::shade(uint32_t w) {
#ifdef NYD_STRESS_BUILD
  if (ISVALPNT(w)) {
    uint32_t* b = BLOCK(VALTOPNT(w));
    if ((b[HEADER_SIZETYPE] & 3) == Arena::FREE_KIND) stressfault(w);
    uint32_t* gc = b + HEADER_GC;
#else
  // nil "refers" to block 0, which is never handed out and whose collector
  // word is black: one bit tells a word that may need shading.
  if (w & 1) {
    // The block's collector word, with the reference's offset of 1 folded
    // into the address.
    uint32_t* gc = reinterpret_cast<uint32_t*>(nyd_heapbase + static_cast<uintptr_t>(w) + (HEADER_GC * 4 - 1));
#endif
    if (*gc == GC_WHITE) {
      *gc = graylist;
      graylist = VALTOPNT(w);
    }
  }
}

inline uint32_t Memory::linkblock(uint32_t a, uint32_t words, int kind) {
  uint32_t* b = BLOCK(a);
  b[HEADER_SIZETYPE] = (words << 2) | (static_cast<uint32_t>(kind) & 3);
  b[HEADER_GC] = graylist;  // born gray
  graylist = a;
  b[HEADER_LIST] = listblocks;
  listblocks = a;
  size += static_cast<int32_t>(words);
  return a;
}

inline uint32_t Memory::malloctab(uint32_t n) {
#ifdef NYD_STRESS_BUILD
  (void)n;
  return 0;
#else
  uint32_t words = n + HEADER_LENGTH;
  if (words > Arena::SMALL_MAX) return 0;
  if (fullgcdue()) return 0;
  uint32_t a = arena.allocsmall(words);
  return a ? linkblock(a, words, TYPE_TAB) : 0;
#endif
}

inline int Memory::push(uint32_t w) {
  uint32_t* p = ++stack.pp;
  *p = w;
  shade(w);
  if (p - stack.base >= stack.size - 1) return stack.bigger(this);
  return 0;
}

inline void Memory::stackset(uint32_t* slot, uint32_t w) {
  *slot = w;
  shade(w);
}

inline void Memory::tabset(uint32_t addr, uint32_t i, uint32_t w) {
  BLOCK(addr)[HEADER_LENGTH + i] = w;
  shade(w);
}

#endif
