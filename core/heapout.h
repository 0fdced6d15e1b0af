// Heapout: a string made in the heap while its length is not known yet.
//
// The bytes go straight into a string on the value stack's top, made as
// long as the caller's guess, which doubles (a new string, the bytes
// copied) when the bytes pass it, and is cut in place to what was written
// at the end. No buffer of the C library holds the result on its way: such
// a buffer, as large as the result, is given back to the system when freed
// and faulted in again at every call, while the arena keeps the pages of
// the strings that recent cycles asked for.
//
// The string stays on the stack top while it is written: nothing is pushed
// over it between begin and finish. Its bytes may move when it grows;
// blocks never move otherwise, so the other values the caller reads stay
// where they are.
#ifndef NYD_HEAPOUT_H
#define NYD_HEAPOUT_H

#include <cstdint>

class Memory;

class Heapout {
 public:
  // limit: the longest the string may get (at most the longest string).
  explicit Heapout(Memory* mem, int64_t limit = -1);
  Heapout(const Heapout&) = delete;
  Heapout& operator=(const Heapout&) = delete;
  // Pushes a string with room for room bytes (at least 1, at most the
  // limit): 0, or the push's error (nothing pushed then).
  int begin(int64_t room);
  // Appends n bytes; false, the bytes dropped, once the string cannot grow
  // (then every later append is dropped too: see error).
  bool add(const char* bytes, int64_t n);
  bool addchar(char c) {
    if (len < cap) {
      at[len++] = c;
      return true;
    }
    return add(&c, 1);
  }
  // Room for n more bytes, the string grown as add grows it: where a
  // producer puts them itself (a read), then says how many with wrote.
  // Null once the string cannot grow (see error).
  char* space(int64_t n);
  void wrote(int64_t n) { len += n; }
  int64_t size() const { return len; }
  // 0, or why the string could not grow: MTLERR_LENGTH past the limit,
  // MTLERR_OM.
  int error() const { return err; }
  // Cuts the string on the stack top to the bytes written; answers error().
  int finish();

 private:
  Memory* m;
  int64_t limit;
  char* at = nullptr;  // the string's bytes
  int64_t len = 0;
  int64_t cap = 0;
  int err = 0;
  bool grow(int64_t n);
  void fail(int code);
};

#endif
