// libFuzzer target: opening any bytes as an Ogg Vorbis stream through the
// memory callbacks and reading it to the end in pieces. Whatever the bytes,
// the frames read to the end are exactly the frames counted, and nothing
// is kept once the decoder is gone (the fuzz runs detect leaks).
//
// The first input byte chooses the frames of the first reads (1 to 4081,
// in steps of 16) and, when odd, a decoder that keeps no frame from the
// count (it decodes every link again); the rest is the stream. Seeds:
// fuzz/corpus/ogg and the chains that fuzz/seeds/ogg.sh makes.
#include <cstdint>
#include <cstdlib>

#include "oggcodec.h"

static void check(bool ok) {
  if (!ok) abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  if (size < 1 || size > 262144) return 0;
  int64_t frames = bytes[0] * 16 + 1;
  Oggsrc s(reinterpret_cast<const char*>(bytes + 1), static_cast<int>(size - 1), bytes[0] & 1 ? 0 : OGG_PCM_KEEP);
  if (!s.opened()) {
    check(s.channels == -1 && s.rate == -1 && s.total == -1);
    return 0;
  }
  check(s.channels > 0 && s.total >= 0 && s.left == s.total);
  int framebytes = s.channels * 2;
  int64_t read = 0;
  for (int round = 0;; round++) {
    // Past the first reads, larger ones, so that a stream that decodes to
    // a great deal of audio is read to its end all the same.
    if (round == 64) frames = 65536;
    Prodbuffer out;
    s.read(frames, &out);
    check(!out.failed());
    // Whole frames, never more than asked for.
    check(out.getsize() % framebytes == 0 && out.getsize() <= frames * framebytes);
    if (out.getsize() == 0) break;
    read += out.getsize() / framebytes;
    check(read <= s.total);
  }
  // "" comes only at the end: every frame counted has been read.
  check(read == s.total && s.left == 0);
  Prodbuffer after;
  s.read(frames, &after);
  check(after.getsize() == 0);
  return 0;
}
