// Sign: the system's 16-character checksum of bytes and its integer form.
// Both forms are stored by programs (file and string signatures), so the
// arithmetic below must stay bit-exact.
#ifndef NYD_SIGN_H
#define NYD_SIGN_H

#include <cstdint>

class Sign {
 public:
  uint8_t state[16] = {};
  uint32_t value = 0;  // running value, 0..255 after the first step

  // Starts a new checksum.
  void init();

  // Folds n bytes into the state, which is kept across calls. The position
  // in the state restarts at every call, so input split over several calls
  // gives the one-call result only when every call but the last covers a
  // multiple of 16 bytes. text (17 bytes: 16 characters '0'-'9', 'a'-'v' and
  // a zero) and integer receive the current result when not null; n may be
  // 0 to read the result only.
  void sign(const char* bytes, int n, char* text, int* integer);
};

#endif
