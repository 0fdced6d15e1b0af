// Enciphered source strings.
//
// A source string that begins with the bytes C9 CA CB CC is enciphered: the
// rest is a chain of 8-byte blocks, each two 32-bit little-endian words
// enciphered with a variant of XTEA (32 rounds, arithmetic right shifts).
// After each block, key words 0 and 1 become that block's two plain words,
// so every block's key depends on the plain text before it.
//
// The 128-bit key is a setting: the environment variable NYD_CIPHERKEY holds
// it as 32 hexadecimal digits, key word 0 first, each word written most
// significant digit first. Without it (or when it is malformed) the default
//   NYD_CIPHERKEY=3a5c9e176b2d4f81c4e7193b58f0a26d
// applies. Sources must be enciphered with the same key.
#include <cstdlib>
#include <cstring>

#include "compiler.h"
#include "lexhelpers.h"
#include "terminal.h"

namespace {

constexpr uint32_t DELTA = 0x9E3779B9u;
constexpr uint32_t DEFAULTKEY[4] = {0x3a5c9e17u, 0x6b2d4f81u, 0xc4e7193bu, 0x58f0a26du};
const unsigned char MAGIC[4] = {0xC9, 0xCA, 0xCB, 0xCC};

uint32_t getint(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

void storeint(unsigned char* p, uint32_t v) {
  for (int i = 0; i < 4; i++) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

// The right shift copies the sign bit.
uint32_t asr5(uint32_t v) { return static_cast<uint32_t>(static_cast<int32_t>(v) >> 5); }

void decipher(const uint32_t v[2], const uint32_t key[4], uint32_t w[2]) {
  uint32_t y = v[0], z = v[1], sum = DELTA * 32u;
  for (int n = 0; n < 32; n++) {
    z -= (((y << 4) ^ asr5(y)) + y) ^ (sum + key[(sum >> 11) & 3]);
    sum -= DELTA;
    y -= (((z << 4) ^ asr5(z)) + z) ^ (sum + key[sum & 3]);
  }
  w[0] = y;
  w[1] = z;
}

// The key setting: NYD_CIPHERKEY when it is 32 hexadecimal digits.
void cipherkey(Terminal* term, uint32_t key[4]) {
  memcpy(key, DEFAULTKEY, sizeof DEFAULTKEY);
  const char* text = getenv("NYD_CIPHERKEY");
  if (!text || !*text) return;
  if (strlen(text) != 32 || !ishexadecimal(text)) {
    term->printf(2, "Compiler : NYD_CIPHERKEY ignored (32 hexadecimal digits expected)\n");
    return;
  }
  for (int i = 0; i < 4; i++) {
    uint32_t word = 0;
    for (int j = 0; j < 8; j++) word = word << 4 | static_cast<uint32_t>(htoc(text[8 * i + j]));
    key[i] = word;
  }
}

}  // namespace

// 0 when the text was enciphered and is now plain (in place), -1 when it is
// not enciphered. A trailing part shorter than a block is left as it is, and
// nothing beyond `size` bytes is read or written.
int Compiler::uncipher(char* text, int size) {
  m->term->printf(8, "Compiler : check cipher size : %d\n", size);
  unsigned char* bytes = reinterpret_cast<unsigned char*>(text);
  if (size < 4 || memcmp(bytes, MAGIC, 4)) return -1;
  m->term->printf(8, "Compiler : unciphering\n");
  memset(bytes, ' ', 4);
  uint32_t key[4];
  cipherkey(m->term, key);
  for (int at = 4; size - at >= 8; at += 8) {
    uint32_t v[2] = {getint(bytes + at), getint(bytes + at + 4)}, w[2];
    decipher(v, key, w);
    storeint(bytes + at, w[0]);
    storeint(bytes + at + 4, w[1]);
    key[0] = w[0];
    key[1] = w[1];
  }
  return 0;
}
