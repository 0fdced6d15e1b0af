// Extroots: the registry that maps a native key (descriptor, timer id,
// window id) of a given kind to the language value owning the resource, so
// that an event from the host finds the program's callbacks again. Each
// entry carries a kill function that closes the resource when its parent
// goes away or when the machine stops.
//
// The registry is one rooted table of 257 slots: 256 buckets and, in slot
// 256, the list of all shells. Chains are two-slot cells [shell, next],
// newest first, ending in nil. A shell is an 8-slot table of value words
// only (the key split in two 16-bit ints, the callback and its argument in
// raw blocks), so the collector scans it like any table.
#ifndef NYD_EXTROOTS_H
#define NYD_EXTROOTS_H

#include <cstdint>

class Memory;

// Kill function of a resource: (argument, value, flag) with flag 1 when the
// parent was removed, 0 when the registry stops. It must remove its own
// shell (Extroots::removeextroot): both callers repeat until it is gone.
typedef int (*EXTROOTCB)(void* arg, uint32_t value, int flag);

constexpr int EXTROOTS_BUCKETS = 256;
constexpr int EXTROOTS_ALL = 256;  // slot of the list of all shells
constexpr int EXTROOTS_SLOTS = 257;

// Shell slots.
constexpr int XSHELL_VALUE = 0;
constexpr int XSHELL_KIND = 1;
constexpr int XSHELL_KEYLO = 2;
constexpr int XSHELL_KEYHI = 3;
constexpr int XSHELL_PARENT = 4;
constexpr int XSHELL_CALLBACK = 5;
constexpr int XSHELL_ARG = 6;
constexpr int XSHELL_BUCKET = 7;
constexpr int XSHELL_LENGTH = 8;

class Extroots {
 public:
  Memory* m;
  uint32_t table = 0;  // block address; 0 before start and after stop
  int nextkind = 0;

  explicit Extroots(Memory* mem) : m(mem) {}
  Extroots(const Extroots&) = delete;
  Extroots& operator=(const Extroots&) = delete;

  // Makes and roots the table; the kinds start again at 0. 0 or -1.
  int start();
  // Kills every resource, newest first, then unroots the table.
  void stop();

  // Whether any resource is registered.
  bool any() const;

  // A new kind, to keep the keys of different libraries apart.
  int getavailableid() { return nextkind++; }

  static int bucket(int kind, uint32_t key);

  // Registers the value on the stack top, which stays there. parent is a
  // value word (nil for none). 0, or -1 (nothing registered).
  int registerextroot(int kind, uint32_t key, uint32_t parent, EXTROOTCB callback, void* arg);
  // The value (or the shell, as a value word) of the newest matching entry;
  // nil when none.
  uint32_t searchextroot(int kind, uint32_t key);
  uint32_t searchextrootshell(int kind, uint32_t key);
  // Unlinks the newest matching shell, then kills its children. 0, or -1
  // when there is none. The removed shell's own callback is not called.
  int removeextroot(int kind, uint32_t key);

 private:
  uint32_t findcell(int kind, uint32_t key);
  void unlink(int slot, uint32_t shellref);
  uint32_t firstchild(uint32_t value);
  void kill(uint32_t shell, int flag);
};

#endif
