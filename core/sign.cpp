#include "sign.h"

void Sign::init() {
  for (uint8_t& s : state) s = 0;
  value = 0;
}

void Sign::sign(const char* bytes, int n, char* text, int* integer) {
  uint32_t p = 0;
  for (int i = 0; i < n; i++) {
    // Bytes count as signed 8-bit numbers; the product wraps in 32 bits.
    uint32_t b = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(bytes[i])));
    for (uint32_t j = 0; j < 16; j++) {
      uint8_t& s = state[(p + j) & 15];
      s = static_cast<uint8_t>(s + value);
      uint32_t t = value * b + 1;
      value = ((t & 0xff) + ((t >> 8) & 0xff)) & 0xff;
    }
    p = (p + 15) & 15;
  }
  if (text) {
    for (int k = 0; k < 16; k++) {
      int c = (state[k] >> 2) & 31;
      text[k] = static_cast<char>(c < 10 ? '0' + c : 'a' + c - 10);
    }
    text[16] = 0;
  }
  if (integer) {
    // Byte 1 goes to bits 24-31 as well: stored checksums were made that way.
    uint32_t v = (static_cast<uint32_t>(state[3]) << 24) + (static_cast<uint32_t>(state[2]) << 16) +
                 (static_cast<uint32_t>(state[1]) << 24) + state[0];
    *integer = static_cast<int>(v);
  }
}
