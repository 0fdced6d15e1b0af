// Driving libvorbisfile over a string and libvorbisenc into Ogg pages.
#include "oggcodec.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vorbis/vorbisenc.h>

#include "oggkept.h"

// ---- decoder: vorbisfile reads the stream copy through these ----

static size_t oggread(void* dst, size_t size, size_t count, void* src) {
  Oggsrc* s = static_cast<Oggsrc*>(src);
  uint64_t want = static_cast<uint64_t>(size) * count;
  uint64_t left = static_cast<uint64_t>(s->length - s->position);
  if (want > left) want = left;
  if (want) memcpy(dst, s->data + s->position, want);
  s->position += static_cast<int64_t>(want);
  return want;
}

static int oggseek(void* src, ogg_int64_t offset, int whence) {
  Oggsrc* s = static_cast<Oggsrc*>(src);
  int64_t p = offset;
  if (whence == SEEK_CUR) p = s->position + offset;
  else if (whence == SEEK_END) p = s->length + offset;
  s->position = p < 0 ? 0 : (p > s->length ? s->length : p);
  return 0;
}

static long oggtell(void* src) { return static_cast<long>(static_cast<Oggsrc*>(src)->position); }

static int oggclose(void*) { return 0; }

Oggsrc::Oggsrc(const char* bytes, int n) : length(n > 0 ? oggkept(bytes, n) : 0) {
  // Only the bytes that vorbisfile can open whole are kept and decoded.
  data = static_cast<char*>(malloc(length > 0 ? static_cast<size_t>(length) : 1));
  vf = static_cast<OggVorbis_File*>(calloc(1, sizeof(OggVorbis_File)));
  if (failed()) {
    length = 0;
    return;
  }
  if (length > 0) memcpy(data, bytes, static_cast<size_t>(length));
  ov_callbacks cb = {oggread, oggseek, oggclose, oggtell};
  if (ov_open_callbacks(this, vf, nullptr, 0, cb) < 0) return;
  vorbis_info* info = ov_info(vf, 0);
  channels = info ? info->channels : 0;
  rate = info ? static_cast<int>(info->rate) : 0;
  int64_t frames = 0;
  for (int n = info ? static_cast<int>(ov_streams(vf)) : 0; links < n; links++) {
    vorbis_info* next = ov_info(vf, links);
    if (!next || next->channels != info->channels || next->rate != info->rate) break;
    frames += ov_pcm_total(vf, links);
  }
  total = static_cast<int>(frames);
  left = frames;
  // vorbisfile may end its open of a chain whose first link is short (one
  // second or so) at the start of the second link, and the first would
  // never be read: back to the first byte.
  if (ov_pcm_tell(vf) != 0 && ov_raw_seek(vf, 0) != 0) {
    ended = true;
    total = 0;
    left = 0;
  }
}

Oggsrc::~Oggsrc() {
  // A failed open has already cleared the decoder state.
  if (opened()) ov_clear(vf);
  free(vf);
  free(data);
}

int64_t Oggsrc::readable(int64_t frames) const {
  int framebytes = channels * 2;
  if (framebytes <= 0 || ended || frames < 1) return 0;
  // A result is one string: its length stays an int.
  int64_t want = frames * framebytes;
  if (frames > (INT32_MAX - 64) / framebytes) want = ((INT32_MAX - 64) / framebytes) * static_cast<int64_t>(framebytes);
  // Never past the frames counted, whatever the granule positions claim.
  if (want > left * framebytes) want = left * framebytes;
  return want;
}

int64_t Oggsrc::read(int64_t frames, char* dst) {
  int framebytes = channels * 2;
  int64_t want = readable(frames);
  int64_t got = 0;
  int bitstream = 0;
  while (got < want) {
    int64_t n = want - got;
    if (n > 1 << 20) n = 1 << 20;
    // One call gives the frames of one link only: frames of a later link,
    // written past got, are not counted.
    long r = ov_read(vf, dst + got, static_cast<int>(n), 0, 2, 1, &bitstream);
    if (r > 0 && bitstream >= links) ended = true;
    if (r <= 0 || ended) break;
    got += r;
  }
  got = got / framebytes * framebytes;
  left -= got / framebytes;
  return got;
}

// ---- encoder ----

int Oggencode::begin(int stereoflag, int rate, int quality) {
  vorbis_info_init(&vi);
  started = 1;
  if (vorbis_encode_init_vbr(&vi, 2, rate, static_cast<float>(quality) / 10.0f)) return -1;
  stereo = stereoflag;
  vorbis_comment_init(&vc);
  vorbis_analysis_init(&vd, &vi);
  vorbis_block_init(&vd, &vb);
  ogg_stream_init(&os, rand());
  started = 2;
  ogg_packet header, comment, code;
  vorbis_analysis_headerout(&vd, &vc, &header, &comment, &code);
  ogg_stream_packetin(&os, &header);
  ogg_stream_packetin(&os, &comment);
  ogg_stream_packetin(&os, &code);
  while (ogg_stream_flush(&os, &og)) page();
  return 0;
}

Oggencode::~Oggencode() {
  if (started == 2) {
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
  }
  if (started) vorbis_info_clear(&vi);
}

void Oggencode::page() {
  out.addstr(reinterpret_cast<const char*>(og.header), static_cast<int>(og.header_len));
  out.addstr(reinterpret_cast<const char*>(og.body), static_cast<int>(og.body_len));
  if (ogg_page_eos(&og)) ended = true;
}

void Oggencode::drain() {
  while (!ended && vorbis_analysis_blockout(&vd, &vb) == 1) {
    vorbis_analysis(&vb, nullptr);
    vorbis_bitrate_addblock(&vb);
    while (!ended && vorbis_bitrate_flushpacket(&vd, &op)) {
      ogg_stream_packetin(&os, &op);
      while (!ended && ogg_stream_pageout(&os, &og)) page();
    }
  }
}

static float sample(const char* p) {
  return static_cast<float>(static_cast<int16_t>((static_cast<unsigned char>(p[0])) | (static_cast<unsigned char>(p[1]) << 8))) / 32768.0f;
}

void Oggencode::encode(const char* bytes, int n) {
  if (ended) return;
  if (!bytes) {
    vorbis_analysis_wrote(&vd, 0);
    drain();
    return;
  }
  int piece = stereo ? 4096 : 2048;
  int framebytes = stereo ? 4 : 2;
  for (int done = 0; done < n; done += piece) {
    int len = n - done < piece ? n - done : piece;
    int frames = len / framebytes;
    if (frames > 0) {
      float** buf = vorbis_analysis_buffer(&vd, 1024);
      const char* p = bytes + done;
      for (int i = 0; i < frames; i++) {
        if (stereo) {
          buf[0][i] = sample(p + 4 * i);
          buf[1][i] = sample(p + 4 * i + 2);
        } else {
          buf[0][i] = buf[1][i] = sample(p + 2 * i);
        }
      }
      vorbis_analysis_wrote(&vd, frames);
    }
    drain();
  }
}
