// libFuzzer target: opening any bytes as an Ogg Vorbis stream through the
// memory callbacks and reading it to the end in pieces.
//
// The first input byte chooses the frames of a read (1 to 4096, in steps of
// 16); the rest is the stream.
#include <cstdint>
#include <cstdlib>

#include "oggcodec.h"

static void check(bool ok) {
  if (!ok) abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  if (size < 1 || size > 262144) return 0;
  int frames = bytes[0] * 16 + 1;
  Oggsrc s(reinterpret_cast<const char*>(bytes + 1), static_cast<int>(size - 1));
  if (!s.opened()) {
    check(s.channels == -1 && s.rate == -1 && s.total == -1);
    return 0;
  }
  // Every read gives whole frames and moves on, never past the frames
  // counted; a bound keeps a stream that decodes to a great deal of audio
  // from taking too long.
  int64_t counted = s.left, read = 0;
  for (int round = 0; round < 256; round++) {
    Prodbuffer out;
    s.read(frames, &out);
    check(out.getsize() <= static_cast<int64_t>(frames) * s.channels * 2);
    if (s.channels > 0) check(out.getsize() % (s.channels * 2) == 0);
    if (out.getsize() == 0) break;
    read += out.getsize() / (s.channels * 2);
    check(read <= counted);
  }
  return 0;
}
