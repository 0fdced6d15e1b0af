// libFuzzer target: opening any bytes as an Ogg Vorbis stream through the
// memory callbacks and reading it to the end in pieces. Whatever the bytes,
// the frames read to the end are exactly the frames counted, and nothing
// is kept once the decoder is gone (the fuzz runs detect leaks). The
// count, made by decoding or not, is what vorbisfile decodes: each link
// counted has the frames that vorbisfile gives of that link alone, read
// forward, and none is made up as silence.
//
// The first input byte chooses the frames of the first reads (1 to 4081,
// in steps of 16); its bit 0, that every page's checksum is set right
// before the stream is opened, so that changes to granule positions,
// flags and packets reach the decoder rather than losing their page; its
// bits 1 and 2, a decoder that keeps no frame from its count, or 5000
// bytes of them (the rest counted without decoding), or 1 MB. The rest is
// the stream. Seeds: fuzz/corpus/ogg and the chains that fuzz/seeds/ogg.sh
// makes.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "oggcodec.h"

static void check(bool ok) {
  if (!ok) abort();
}

namespace {

struct Bytes {
  const char* at;
  int64_t left;
};

size_t bytesread(void* dst, size_t size, size_t count, void* src) {
  Bytes* b = static_cast<Bytes*>(src);
  int64_t n = static_cast<int64_t>(size * count) < b->left ? static_cast<int64_t>(size * count) : b->left;
  memcpy(dst, b->at, static_cast<size_t>(n));
  b->at += n;
  b->left -= n;
  return static_cast<size_t>(n);
}

// The frames that vorbisfile decodes of a link's bytes, read forward:
// holes passed over, any other failure ends them.
int64_t decoded(const char* bytes, int64_t n) {
  Bytes src{bytes, n};
  OggVorbis_File vf;
  if (ov_open_callbacks(&src, &vf, nullptr, 0, {bytesread, nullptr, nullptr, nullptr}) < 0) return -1;
  int64_t frames = 0;
  int framebytes = 2 * ov_info(&vf, -1)->channels, link;
  char piece[8192];
  for (long r; (r = ov_read(&vf, piece, sizeof piece, 0, 2, 1, &link)) != 0;) {
    if (r == OV_HOLE) continue;
    if (r < 0) break;
    frames += r / framebytes;
  }
  ov_clear(&vf);
  return frames;
}

// Sets the checksum of every page whose header and body the bytes hold.
void checksums(std::string& s) {
  size_t at = 0;
  while ((at = s.find("OggS", at)) != std::string::npos) {
    if (at + 27 > s.size() || at + 27 + static_cast<unsigned char>(s[at + 26]) > s.size()) break;
    ogg_page page;
    page.header = reinterpret_cast<unsigned char*>(&s[at]);
    page.header_len = 27 + page.header[26];
    page.body_len = 0;
    for (int i = 0; i < page.header[26]; i++) page.body_len += page.header[27 + i];
    if (at + static_cast<size_t>(page.header_len + page.body_len) > s.size()) break;
    page.body = page.header + page.header_len;
    ogg_page_checksum_set(&page);
    at += static_cast<size_t>(page.header_len + page.body_len);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  if (size < 1 || size > 262144) return 0;
  int64_t frames = bytes[0] * 16 + 1;
  std::string stream(reinterpret_cast<const char*>(bytes + 1), size - 1);
  if (bytes[0] & 1) checksums(stream);
  Oggsrc s(stream.data(), static_cast<int>(stream.size()), bytes[0] & 2 ? 0 : bytes[0] & 4 ? 5000 : OGG_PCM_KEEP);
  if (!s.opened()) {
    check(s.channels == -1 && s.rate == -1 && s.total == -1);
    return 0;
  }
  check(s.channels > 0 && s.total >= 0 && s.left == s.total);
  for (int i = 0; i < s.count; i++) check(decoded(s.data + s.links[i].start, s.links[i].end - s.links[i].start) == s.links[i].frames);
  int framebytes = s.channels * 2;
  int64_t read = 0;
  for (int round = 0;; round++) {
    // Past the first reads, larger ones, so that a stream that decodes to
    // a great deal of audio is read to its end all the same.
    if (round == 64) frames = 65536;
    int64_t room = s.readable(frames);
    check(room % framebytes == 0 && room <= frames * framebytes);
    std::string out(static_cast<size_t>(room), '\0');
    int64_t got = s.read(frames, &out[0]);
    // Whole frames, never more than asked for or than there was room for.
    check(got % framebytes == 0 && got <= room);
    if (got == 0) break;
    read += got / framebytes;
    check(read <= s.total);
  }
  // "" comes only at the end: every frame counted has been read, and the
  // decoder gave them all.
  check(read == s.total && s.left == 0 && s.silent == 0);
  check(s.readable(frames) == 0);
  char after[8];
  check(s.read(frames, after) == 0);
  return 0;
}
