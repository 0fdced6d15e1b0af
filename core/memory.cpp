#include "memory.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "filesystem.h"
#include "fpenv.h"
#include "terminal.h"
#include "util.h"

uint8_t* nyd_heapbase = nullptr;

static void defaultabort(Memory* m, int) { m->stop(); }
ABORTHOOK nyd_aborthook = defaultabort;

// Largest table a program may ask for: its size word must fit in 30 bits.
// This is below MAX_LENGTH, and a table that large cannot fit in the arena
// anyway: tables past it fail as out of memory, never as too long.
static constexpr int MAX_SLOTS = (1 << 30) - 4;

Memory::Memory(Terminal* t, FileSystem* fs) : term(t), filesystem(fs) {
  fpenv_ieee();  // after every library's load-time constructors
  arena.reserve();
  nyd_heapbase = arena.base;
  if (nyd_heapbase) BLOCK(0)[HEADER_GC] = GC_BLACK;  // nil's "block": the barrier never shades it
#ifdef NYD_STRESS_BUILD
  const char* s = getenv("NYD_GCSTRESS");
  stress = s && *s && strcmp(s, "0") != 0;
#endif
  util = new Util(this);
  if (fs) fs->setreclaim([](void* owner) { static_cast<Memory*>(owner)->reclaimdescriptors(); }, this);
}

Memory::~Memory() {
#ifdef NYD_GCHASH_PRINT
  fprintf(stderr, "#GCHASH %016llx %llu\n", static_cast<unsigned long long>(gchash),
          static_cast<unsigned long long>(gcsteps));
#endif
  delete util;
  if (filesystem && filesystem->getreclaimowner() == this) filesystem->setreclaim(nullptr, nullptr);
  ::free(stack.base);
  stack.base = stack.pp = nullptr;
  if (nyd_heapbase == arena.base) nyd_heapbase = nullptr;
  arena.release();
}

int Memory::start() {
  listblocks = 0;
  gcphase = 0;
  graylist = GRAY_END;
  root = NIL;
  stack.size = STACK_FIRST_SIZE;
  stack.base = static_cast<uint32_t*>(calloc(STACK_FIRST_SIZE, sizeof(uint32_t)));
  if (!stack.base) return MTLERR_OM;
  stack.pp = stack.base;
  term->printf(1, "Nydel Virtual Machine\n");
  term->printf(1, "Version 1.0 (%d-bit host, 32-bit values)\n", static_cast<int>(8 * sizeof(void*)));
  term->printf(1, "--------------------------\n");
  term->echoonoff(1);
  if (!arena.base) {
    // Address space, not memory: a limit on it (ulimit -v) below this stops
    // every start, and the reason must say so.
    term->printf(1, "Memory : cannot reserve %d MiB of address space for the heap: %s\n",
                 static_cast<int>(Arena::RESERVED >> 20), arena.refused);
    return MTLERR_OM;
  }
  return util->start();
}

void Memory::stop() {
  stopped = 1;
  util->stop();
  root = NIL;
  stack.pp = stack.base;
  for (int i = 0; i < 3; i++) fullGC();
}

int Stack::bigger(Memory* m) {
  // Doubling, but never past the bound: the last growth may stop at it.
  int grownsize = size > bound / 2 ? bound : 2 * size;
  uint32_t* grown = grownsize > size
                        ? static_cast<uint32_t*>(::malloc(static_cast<size_t>(grownsize) * sizeof(uint32_t)))
                        : nullptr;
  if (!grown) {
    m->term->printf(1, "Stack : out of Stack Memory\n");
    // The value just pushed cannot be kept: dropping it keeps the next push
    // inside the array.
    pp--;
    m->exitstatus = 1;
    nyd_aborthook(m, 1);
    return MTLERR_OM;
  }
  int d = depth();
  memcpy(grown, base, (static_cast<size_t>(d) + 1) * sizeof(uint32_t));
  ::free(base);
  base = grown;
  pp = base + d;
  size = grownsize;
  return 0;
}

int Stack::boundwords(const char* setting) {
  if (!setting || !*setting) return STACK_DEFAULT_WORDS;
  long long mib = 0;
  for (const char* p = setting; *p; p++) {
    if (*p < '0' || *p > '9') return STACK_DEFAULT_WORDS;
    if (mib <= STACK_MAX_MIB) mib = mib * 10 + (*p - '0');
  }
  if (mib == 0) return STACK_DEFAULT_WORDS;
  if (mib > STACK_MAX_MIB) mib = STACK_MAX_MIB;
  return static_cast<int>(mib) * STACK_WORDS_PER_MIB;
}

// ---- allocation ----

uint32_t Memory::malloc(int n, int kind) {
  if (n < 0 || n > MAX_SLOTS) return 0;
  bool collected = true;
#ifdef NYD_STRESS_BUILD
  if (stress) stressgc();
  else
#endif
  {
    collected = fullgcdue();
    if (collected) collectall();
  }
  uint32_t words = static_cast<uint32_t>(n) + HEADER_LENGTH;
  uint32_t a = arena.alloc(words);
  if (!a && !collected) {
    // Past half the arena in use, the pace's next collection lies beyond
    // it: what garbage holds may be the room, so it goes before a refusal.
    collectall();
    a = arena.alloc(words);
  }
  return a ? linkblock(a, words, kind) : 0;
}

uint32_t Memory::mallocClear(int n) {
  uint32_t a = malloc(n, TYPE_TAB);
  if (a) {
    uint32_t* s = TABSTART(a);
    for (int i = 0; i < n; i++) s[i] = NIL;
  }
  return a;
}

uint32_t Memory::mallocExternal(void* obj, FORGET forget) {
  uint32_t a = malloc(EXTSLOTS, TYPE_EXT);
  if (a) {
    EXTSETOBJ(a, obj);
    EXTSETFORGET(a, forget);
  }
  return a;
}

// Strings past MAX_LENGTH are refused here, before any collection or
// allocation, so that asking for one costs nothing.
uint32_t Memory::storenosrc(int length) {
  if (length < 0 || length > MAX_LENGTH) return 0;
  uint32_t a = malloc(static_cast<int>(STRSLOTS(static_cast<uint32_t>(length))), TYPE_BINARY);
  if (a) {
    BLOCK(a)[HEADER_LENGTH] = static_cast<uint32_t>(length);
    STRSTART(a)[length] = 0;
  }
  return a;
}

uint32_t Memory::storebinary(const char* bytes, int length) {
  uint32_t a = storenosrc(length);
  if (a && length > 0) memcpy(STRSTART(a), bytes, static_cast<size_t>(length));
  return a;
}

uint32_t Memory::storestring(const char* text) {
  size_t n = strlen(text);
  return n > static_cast<size_t>(MAX_LENGTH) ? 0 : storebinary(text, static_cast<int>(n));
}

// ---- pushing ----

static inline int pushblock(Memory* m, uint32_t a) { return a ? m->push(PNTTOVAL(a)) : MTLERR_OM; }

int Memory::pushstring(const char* text) {
  size_t n = strlen(text);
  return n > static_cast<size_t>(MAX_LENGTH) ? MTLERR_LENGTH : pushblock(this, storebinary(text, static_cast<int>(n)));
}
int Memory::pushbinary(const char* bytes, int length) {
  return length > MAX_LENGTH ? MTLERR_LENGTH : pushblock(this, storebinary(bytes, length));
}
int Memory::pushnosrc(int length) { return length > MAX_LENGTH ? MTLERR_LENGTH : pushblock(this, storenosrc(length)); }
int Memory::pushmalloc(int n, int kind) { return pushblock(this, malloc(n, kind)); }
int Memory::pushmallocClear(int n) { return pushblock(this, mallocClear(n)); }
int Memory::pushExternal(void* obj, FORGET forget) { return pushblock(this, mallocExternal(obj, forget)); }

void Memory::cutstring(uint32_t a, int length) {
  uint32_t* b = BLOCK(a);
  if (length < 0 || static_cast<uint32_t>(length) >= b[HEADER_LENGTH]) return;
  b[HEADER_LENGTH] = static_cast<uint32_t>(length);
  STRSTART(a)[length] = 0;
  uint32_t words = b[HEADER_SIZETYPE] >> 2;
  uint32_t need = STRSLOTS(static_cast<uint32_t>(length)) + HEADER_LENGTH;
  if (words <= need) return;
  // The block ends where the free one begins: the space stays tiled. The
  // collector reads the size anew when it sweeps.
  b[HEADER_SIZETYPE] = (need << 2) | (b[HEADER_SIZETYPE] & 3);
  size -= static_cast<int32_t>(words - need);
  arena.free(a + need * 4, words - need);
}

int Memory::pushpnt(void* address) {
  uint32_t a = malloc(PNTSLOTS, TYPE_BINARY);
  if (a) RAWPNTSET(TABSTART(a), address);
  return pushblock(this, a);
}

int Memory::deftab(int n) {
  uint32_t a = malloc(n, TYPE_TAB);
  if (!a) return MTLERR_OM;
  // The new block is gray, so its slots are filled without the barrier.
  memcpy(TABSTART(a), stack.pp - n + 1, static_cast<size_t>(n) * sizeof(uint32_t));
  stack.pp -= n;
  return push(PNTTOVAL(a));
}

// ---- roots ----

int Memory::addroot(uint32_t addr) {
  if (push(PNTTOVAL(addr))) return MTLERR_OM;
  uint32_t cell = malloc(2, TYPE_TAB);
  if (!cell) {
    pull();
    return MTLERR_OM;
  }
  TABSETRAW(cell, 0, PNTTOVAL(addr));
  TABSETRAW(cell, 1, root);
  root = PNTTOVAL(cell);
  pull();
  return 0;
}

void Memory::removeroot(uint32_t addr) {
  uint32_t ref = PNTTOVAL(addr);
  uint32_t prev = 0;
  for (uint32_t w = root; w != NIL; w = TABGET(VALTOPNT(w), 1)) {
    uint32_t cell = VALTOPNT(w);
    if (TABGET(cell, 0) != ref) {
      prev = cell;
      continue;
    }
    if (prev) tabset(prev, 1, TABGET(cell, 1));
    else root = TABGET(cell, 1);
    return;
  }
}

// ---- queries ----

const char* Memory::errorname(int code) {
  switch (code) {
    case MTLERR_OM: return "Out of memory";
    case MTLERR_OP: return "Unknown Operand";
    case MTLERR_DIV: return "Division by zero";
    case MTLERR_RET: return "Bad implementation on 'return'";
    case MTLERR_NOFUN: return "No function defined";
    case MTLERR_SN: return "Syntax error";
    case MTLERR_TYPE: return "Typechecking error";
    case MTLERR_ABORT: return "Application aborted";
    case MTLERR_LENGTH: return "Result too long";
    default: return "Unknown error";
  }
}

int Memory::addcontext(void* ctx) {
  for (size_t i = 0; i < contexts.size(); i++)
    if (contexts[i] == ctx) return static_cast<int>(i);
  contexts.push_back(ctx);
  return static_cast<int>(contexts.size() - 1);
}
