// Driving libvorbisfile over a string and libvorbisenc into Ogg pages.
#include "oggcodec.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vorbis/vorbisenc.h>

#include "oggcount.h"

// ---- decoder: vorbisfile reads one link of the stream copy ----

// The frames counted stay a language int.
constexpr int64_t OGG_FRAMES_MAX = 0x3fffffff;

static size_t oggread(void* dst, size_t size, size_t count, void* src) {
  Oggsrc* s = static_cast<Oggsrc*>(src);
  uint64_t want = static_cast<uint64_t>(size) * count;
  uint64_t left = static_cast<uint64_t>(s->size - s->position);
  if (want > left) want = left;
  if (want) memcpy(dst, s->base + s->position, want);
  s->position += static_cast<int64_t>(want);
  return want;
}

static int oggclose(void*) { return 0; }

Oggsrc::Oggsrc(const char* bytes, int n, int keep) : keeping(keep) {
  int scanned = n > 0 ? oggscan(bytes, n, &links) : 0;
  length = scanned ? links[scanned - 1].end : 0;
  data = static_cast<char*>(malloc(length > 0 ? static_cast<size_t>(length) : 1));
  vf = static_cast<OggVorbis_File*>(calloc(1, sizeof(OggVorbis_File)));
  if (failed()) {
    length = 0;
    return;
  }
  if (length > 0) memcpy(data, bytes, static_cast<size_t>(length));
  countlinks(scanned);
  // Only the links counted are kept, and their bytes.
  if (count < scanned) {
    length = count ? links[count - 1].end : 0;
    if (char* kept = static_cast<char*>(realloc(data, length > 0 ? static_cast<size_t>(length) : 1))) data = kept;
    if (count == 0) {
      free(links);
      links = nullptr;
    } else if (Ogglink* kept = static_cast<Ogglink*>(realloc(links, static_cast<size_t>(count) * sizeof(Ogglink)))) {
      links = kept;
    }
  }
}

Oggsrc::~Oggsrc() {
  if (state == OPEN) ov_clear(vf);
  free(vf);
  free(data);
  free(links);
}

// vorbisfile over one link's bytes, with no seek function: it then reads
// forward only. False when it cannot open them (it has then cleared its
// state itself).
bool Oggsrc::open(const char* bytes, const Ogglink& l) {
  base = bytes + l.start;
  size = l.end - l.start;
  position = 0;
  memset(vf, 0, sizeof *vf);
  ov_callbacks cb = {oggread, nullptr, oggclose, nullptr};
  return ov_open_callbacks(this, vf, nullptr, 0, cb) >= 0;
}

// The frames of the open link, at most limit, decoded and added to pcm
// while they fit. Once they do not, the link's frames leave pcm, *keep is
// cleared and the rest are counted without decoding. *broken: the
// decoding failed before the end, or the count reached the limit.
int64_t Oggsrc::decodekept(int64_t limit, bool* broken, bool* keep) {
  char piece[8192];
  int framebytes = channels * 2;
  int held = pcm.getsize();
  int64_t frames = 0;
  int bitstream = 0;
  *broken = false;
  for (;;) {
    long r = ov_read(vf, piece, sizeof piece, 0, 2, 1, &bitstream);
    if (r == OV_HOLE) continue;
    if (r == 0) return frames;
    if (r < 0) {
      *broken = true;
      return frames;
    }
    frames += r / framebytes;
    bool fits = r <= keeping - pcm.getsize() && pcm.addstr(piece, static_cast<int>(r)) >= 0;
    if (!fits) {
      pcm.cut(held);
      *keep = false;
    }
    if (frames >= limit) {
      *broken = true;
      if (fits) pcm.cut(static_cast<int>(held + limit * framebytes));
      return limit;
    }
    if (!fits) return frames + oggcount(vf, limit - frames, broken);
  }
}

// Opens the n links in turn, one at a time, counts their frames and keeps
// the leading ones that give frames in the first link's format.
void Oggsrc::countlinks(int n) {
  total = 0;
  for (count = 0; count < n; count++) {
    if (!open(data, links[count])) break;
    vorbis_info* info = ov_info(vf, -1);
    if (count == 0 && info) {
      channels = info->channels;
      rate = static_cast<int>(info->rate);
    }
    if (!info || info->channels != channels || info->rate != rate) {
      ov_clear(vf);
      break;
    }
    bool broken, keep = kept == count && keeping > 0;
    int held = pcm.getsize();
    int64_t frames = keep ? decodekept(OGG_FRAMES_MAX - total, &broken, &keep) : oggcount(vf, OGG_FRAMES_MAX - total, &broken);
    ov_clear(vf);
    // A link of no frame (its headers alone) ends the stream: only the
    // first is counted, for its format.
    if (frames == 0 && count > 0) {
      pcm.cut(held);
      break;
    }
    links[count].frames = frames;
    total += static_cast<int>(frames);
    if (keep) kept++;
    if (broken || frames == 0) {
      count++;
      break;
    }
  }
  // What no link fills is given back.
  pcm.trim(pcm.getsize() > 0 ? pcm.getsize() : 128);
  link = kept;
  if (count == 0) {
    channels = rate = total = -1;
    return;
  }
  left = total;
}

void Oggsrc::nextlink() {
  if (state == OPEN) ov_clear(vf);
  state = SHUT;
  link++;
}

int64_t Oggsrc::readable(int64_t frames) const {
  int framebytes = channels * 2;
  if (framebytes <= 0 || frames < 1) return 0;
  // A result is one string: its length stays an int (a longer one is
  // refused by whoever makes the string).
  if (frames > (INT32_MAX - 64) / framebytes) frames = (INT32_MAX - 64) / framebytes;
  if (frames > left) frames = left;
  return frames * framebytes;
}

int64_t Oggsrc::read(int64_t frames, char* dst) {
  int framebytes = channels * 2;
  frames = readable(frames) / (framebytes > 0 ? framebytes : 1);
  if (frames <= 0) return 0;
  int64_t got = 0;
  int bitstream = 0;
  if (pcmread < pcm.getsize()) {
    int64_t n = (pcm.getsize() - pcmread) / framebytes;
    if (n > frames) n = frames;
    memcpy(dst, pcm.getstart() + pcmread, static_cast<size_t>(n * framebytes));
    pcmread += static_cast<int>(n * framebytes);
    got = n;
  }
  while (got < frames && link < count) {
    if (state == SHUT) {
      linkleft = links[link].frames;
      // Should the link fail to open again (memory running out), its
      // frames counted are given as silence.
      state = open(data, links[link]) ? OPEN : SILENT;
    }
    int64_t n = frames - got < linkleft ? frames - got : linkleft;
    char* at = dst + got * framebytes;
    if (state == OPEN) {
      long r = ov_read(vf, at, static_cast<int>(n * framebytes), 0, 2, 1, &bitstream);
      // A hole ends a read that has frames; it is passed over otherwise.
      if (r == OV_HOLE) {
        if (got > 0) break;
        continue;
      }
      if (r <= 0) {
        ov_clear(vf);
        state = SILENT;
        continue;
      }
      if (r / framebytes < n) n = r / framebytes;
    } else {
      memset(at, 0, static_cast<size_t>(n * framebytes));
      silent += n;
    }
    got += n;
    // The link's count reached, the decoder is left whatever it holds.
    if ((linkleft -= n) == 0) nextlink();
  }
  left -= got;
  return got * framebytes;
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
