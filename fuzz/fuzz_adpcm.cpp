// libFuzzer target: the "ADPs" decoder on any bytes in any slicing, and the
// encoder on the same bytes taken as PCM, whose stream must decode to the
// expected number of frames.
//
// The first input byte chooses the slice size (1 to 256); the rest is data.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "adpcm.h"

static void check(bool ok) {
  if (!ok) abort();
}

static std::string decodeall(const char* data, size_t n, size_t slice) {
  ADPdecode d;
  std::string out;
  for (size_t at = 0; at < n; at += slice) {
    size_t len = n - at < slice ? n - at : slice;
    check(d.process(data + at, static_cast<int>(len)) == static_cast<int>(len));
    out.append(d.out.pending.getstart(), static_cast<size_t>(d.out.pending.getsize()));
    d.out.pending.reinit();
  }
  return out;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  if (size < 1 || size > 65536) return 0;
  size_t slice = static_cast<size_t>(bytes[0]) + 1;
  const char* data = reinterpret_cast<const char*>(bytes + 1);
  size_t n = size - 1;

  // Any slicing decodes the same.
  std::string whole = decodeall(data, n, n ? n : 1);
  check(decodeall(data, n, slice) == whole);
  check(whole.size() % 4 == 0);

  for (int channels = 1; channels <= 2; channels++) {
    ADPencode e(channels);
    std::string stream;
    for (size_t at = 0; at < n; at += slice) {
      size_t len = n - at < slice ? n - at : slice;
      e.process(data + at, static_cast<int>(len));
      stream.append(e.out.pending.getstart(), static_cast<size_t>(e.out.pending.getsize()));
      e.out.pending.reinit();
    }
    e.process(nullptr, 0);
    stream.append(e.out.pending.getstart(), static_cast<size_t>(e.out.pending.getsize()));
    size_t frames = n / static_cast<size_t>(2 * channels);
    size_t partial = n % static_cast<size_t>(2 * channels) ? 1 : 0;
    size_t coded = frames >= 2 ? frames - 2 + partial : 0;
    check(stream.size() == (frames >= 2 ? 12 + coded : 4));
    std::string pcm = decodeall(stream.data(), stream.size(), stream.size() ? stream.size() : 1);
    check(pcm.size() == (frames >= 2 ? 4 * (coded + 1) : 0));
  }
  return 0;
}
