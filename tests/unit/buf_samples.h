// Little-endian sample strings for the buffer tests: built from ints and
// read back.
#ifndef NYD_TEST_BUF_SAMPLES_H
#define NYD_TEST_BUF_SAMPLES_H

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

inline std::string s16(std::initializer_list<int64_t> v) {
  std::string out;
  for (int64_t x : v) {
    // The cast keeps the low 16 bits, so -1 and 65535 both give bytes FF FF and 65536 gives 00 00;
    // the bytes go out in the host's order.
    uint16_t u = static_cast<uint16_t>(x);
    out.append(reinterpret_cast<const char*>(&u), 2);
  }
  return out;
}

inline std::string s32(std::initializer_list<int64_t> v) {
  std::string out;
  for (int64_t x : v) {
    uint32_t u = static_cast<uint32_t>(x);
    out.append(reinterpret_cast<const char*>(&u), 4);
  }
  return out;
}

inline std::vector<int> read16(const std::string& s) {
  std::vector<int> out;
  // A trailing partial sample is skipped, so a 5-byte string yields two values; reading back as
  // signed turns FF FF into -1, so 40000 returns as -25536.
  for (size_t i = 0; i + 2 <= s.size(); i += 2) {
    int16_t v;
    memcpy(&v, s.data() + i, 2);
    out.push_back(v);
  }
  return out;
}

inline std::vector<int> read32(const std::string& s) {
  std::vector<int> out;
  for (size_t i = 0; i + 4 <= s.size(); i += 4) {
    // memcpy copies the four bytes without reading through a possibly misaligned pointer into the
    // string.
    int32_t v;
    memcpy(&v, s.data() + i, 4);
    out.push_back(v);
  }
  return out;
}

#endif
