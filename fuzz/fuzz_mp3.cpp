// libFuzzer target: the MPEG audio decoder on any bytes in two slicings,
// holding back no more than a frame and a header.
//
// The first input byte chooses the slice size of the second run (1 to 256);
// the rest is the stream.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "mp3codec.h"

static void check(bool ok) {
  if (!ok) abort();
}

static std::string decodeall(const char* data, size_t n, size_t slice) {
  Mp3decode d;
  std::string out;
  for (size_t at = 0; at < n; at += slice) {
    size_t len = n - at < slice ? n - at : slice;
    d.process(data + at, static_cast<int>(len));
    out.append(d.out.pending.getstart(), static_cast<size_t>(d.out.pending.getsize()));
    if (d.out.pending.getsize()) check(d.channels == 1 || d.channels == 2);
    check(d.frequency >= 0 && d.frequency <= 8);
    d.out.pending.reinit();
    check(d.held() <= 2880 + 4);  // never more than a frame and a header held back
  }
  return out;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  if (size < 1 || size > 16384) return 0;
  const char* data = reinterpret_cast<const char*>(bytes + 1);
  size_t n = size - 1;
  std::string whole = decodeall(data, n, n ? n : 1);
  decodeall(data, n, static_cast<size_t>(bytes[0]) + 1);
  check(whole.size() % 2 == 0);
  return 0;
}
