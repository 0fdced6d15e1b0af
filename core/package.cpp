// Packages and references: the compiler's scopes.
//
// A package hashes its references into buckets (newest first) and keeps a
// list of all of them; lookups walk one bucket per package up the parent
// chain, so a newer name hides an older one and a file's names hide the
// system package's. The package of a compilation grows its table as it
// fills, keeping the order of every bucket.
#include <cstring>

#include "compiler.h"

int Compiler::hash(const char* name) {
  uint32_t h = 0;
  unsigned s = 0;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; p++) {
    uint32_t v = static_cast<uint32_t>(*p) << s;
    h += v + (v >> 8);
    s = (s + 1) & 7;
  }
  return static_cast<int>(h & 255);
}

// The bucket of a name in a table of up to 256 buckets is hash() masked;
// hash() has only 256 values, so larger tables take their upper bucket bits
// from a second mix of the name (FNV-1a).
uint32_t Compiler::namekey(const char* name) {
  uint32_t h = 2166136261u;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; p++) {
    h ^= *p;
    h *= 16777619u;
  }
  return static_cast<uint32_t>(hash(name)) | (h << 8);
}

static uint32_t bucketmask(uint32_t table) { return TABLEN(table) - 2; }  // buckets - 1

uint32_t Compiler::bucketof(uint32_t table, uint32_t key) { return key & bucketmask(table); }

int Compiler::createpackage(const char* name, int bits) {
  if (m->pushstring(name)) return MTLERR_OM;
  if (m->pushmallocClear((1 << bits) + 1)) {
    m->drop(1);
    return MTLERR_OM;
  }
  m->push(NIL);  // parent, set by the caller
  return m->deftab(PACK_LENGTH);
}

// The key of a reference: its name, or for a type the name in its type node.
static const char* refkey(uint32_t ref) {
  uint32_t name = TABGET(ref, REF_NAME);
  if (name == NIL) {
    uint32_t type = TABGET(ref, REF_TYPE);
    if (type == NIL) return "";
    name = TABGET(VALTOPNT(type), TYPECORE_NAME);
  }
  return STRSTART(VALTOPNT(name));
}

void Compiler::addreftopackage(uint32_t ref, uint32_t package) {
  uint32_t table = VALTOPNT(TABGET(package, PACK_HASH));
  uint32_t all = TABLEN(table) - 1;
  uint32_t b = bucketof(table, namekey(refkey(ref)));
  m->tabset(ref, REF_PACKAGE, PNTTOVAL(package));
  m->tabset(ref, REF_NEXT, TABGET(table, b));
  m->tabset(table, b, PNTTOVAL(ref));
  m->tabset(ref, REF_NEXTALL, TABGET(table, all));
  m->tabset(table, all, PNTTOVAL(ref));
}

void Compiler::enterref(uint32_t ref) {
  addreftopackage(ref, newpackage);
  uint32_t buckets = TABLEN(VALTOPNT(TABGET(newpackage, PACK_HASH))) - 1;
  if (++newrefs > PACK_LOAD * static_cast<int>(buckets) && buckets < (1u << PACK_MAXBITS)) growpackage(newpackage);
}

// Doubles the buckets: old bucket b splits into new buckets b and b + n,
// each keeping the order of the old one (newest first). Without memory for
// the new table the package keeps its old one, which stays correct.
void Compiler::growpackage(uint32_t package) {
  uint32_t n = TABLEN(VALTOPNT(TABGET(package, PACK_HASH))) - 1;
  uint32_t table = m->mallocClear(static_cast<int>(2 * n + 1));
  if (!table) return;
  uint32_t old = VALTOPNT(TABGET(package, PACK_HASH));
  m->tabset(table, 2 * n, TABGET(old, n));
  for (uint32_t b = 0; b < n; b++) {
    uint32_t tail[2] = {0, 0};  // last reference of new buckets b and b + n
    for (uint32_t w = TABGET(old, b); w != NIL;) {
      uint32_t ref = VALTOPNT(w);
      w = TABGET(ref, REF_NEXT);
      uint32_t half = (namekey(refkey(ref)) & n) ? 1 : 0;
      m->tabset(ref, REF_NEXT, NIL);
      if (tail[half]) m->tabset(tail[half], REF_NEXT, PNTTOVAL(ref));
      else m->tabset(table, b + half * n, PNTTOVAL(ref));
      tail[half] = ref;
    }
  }
  m->tabset(package, PACK_HASH, PNTTOVAL(table));
}

// Walks the name's bucket in the package and its parents. Functions and
// values are named references; types are nameless and known by their node
// (wantcode 0 takes any type: types never have a function's code).
uint32_t Compiler::searchbucket(uint32_t package, const char* name, int wantcode, bool types) {
  uint32_t key = namekey(name);
  for (;;) {
    uint32_t table = VALTOPNT(TABGET(package, PACK_HASH));
    uint32_t b = bucketof(table, key);
    for (uint32_t w = TABGET(table, b); w != NIL; w = TABGET(VALTOPNT(w), REF_NEXT)) {
      uint32_t ref = VALTOPNT(w);
      uint32_t refname = TABGET(ref, REF_NAME);
      if (!types) {
        if (refname != NIL && !strcmp(STRSTART(VALTOPNT(refname)), name)) return ref;
        continue;
      }
      if (refname != NIL || TABGET(ref, REF_TYPE) == NIL) continue;
      if (strcmp(refkey(ref), name)) continue;
      if (wantcode == 0 || VALTOINT(TABGET(ref, REF_CODE)) == wantcode) return ref;
    }
    uint32_t parent = TABGET(package, PACK_PARENT);
    if (parent == NIL) return 0;
    package = VALTOPNT(parent);
  }
}

uint32_t Compiler::searchref(uint32_t package, const char* name) { return searchbucket(package, name, 0, false); }

uint32_t Compiler::searchtype(uint32_t package, const char* name) { return searchbucket(package, name, 0, true); }

uint32_t Compiler::searchemptytype(uint32_t package, const char* name) {
  return searchbucket(package, name, CODE_EMPTYTYPE, true);
}

uint32_t Compiler::searchbytype(uint32_t package, uint32_t type) {
  uint32_t want = PNTTOVAL(type);
  for (;;) {
    uint32_t table = VALTOPNT(TABGET(package, PACK_HASH));
    for (uint32_t w = TABGET(table, TABLEN(table) - 1); w != NIL; w = TABGET(VALTOPNT(w), REF_NEXTALL))
      if (TABGET(VALTOPNT(w), REF_TYPE) == want) return w;
    uint32_t parent = TABGET(package, PACK_PARENT);
    if (parent == NIL) return NIL;
    package = VALTOPNT(parent);
  }
}
