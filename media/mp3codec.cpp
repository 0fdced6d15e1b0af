// Driving LAME's decoder and encoder.
#include "mp3codec.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "memory.h"
#include "terminal.h"

// Decoding errors of damaged input end the call quietly.
static void quiet(const char*, va_list) {}

void* AllocMP3() {
  hip_t h = hip_decode_init();
  if (h) {
    hip_set_errorf(h, quiet);
    hip_set_debugf(h, quiet);
    hip_set_msgf(h, quiet);
  }
  return h;
}

void ReleaseMP3(void* state) {
  if (state) hip_decode_exit(static_cast<hip_t>(state));
}

int mp3freqindex(int rate) {
  static const int rates[9] = {44100, 48000, 32000, 22050, 24000, 16000, 11025, 12000, 8000};
  for (int i = 0; i < 9; i++)
    if (rates[i] == rate) return i;
  return 0;
}

Mp3decode::Mp3decode() : hip(static_cast<hip_t>(AllocMP3())) {}

Mp3decode::~Mp3decode() { ReleaseMP3(hip); }

// The decoder keeps every byte it cannot synchronise on and searches them
// all again at each call: fed junk in small slices it would cost the square
// of the input. So the input is cut into frames here first, and only the
// bytes of frames reach the decoder; bytes between frames are dropped. A
// frame's bytes go on as they come, and so do those of a header begun right
// after a frame (the decoder may need them to finish that frame).

namespace {

// The longest frame, free format included.
constexpr int MAXFRAME = 2880;
// What stays the same from frame to frame of a stream: the sync, version,
// layer and sampling frequency.
constexpr uint32_t FIXEDBITS = 0xFFFE0C00u;

// Whether the first n bytes (1 to 4) at h can begin a frame header; of the
// same stream as the header fixed, unless that is 0.
bool headerstart(const unsigned char* h, int n, uint32_t fixed) {
  uint32_t head = 0, mask = 0;
  for (int i = 0; i < 4; i++) {
    head = head << 8 | (i < n ? h[i] : 0);
    mask = mask << 8 | (i < n ? 0xFF : 0);
  }
  if ((head & mask & 0xFFE00000u) != (mask & 0xFFE00000u)) return false;
  if (n >= 2 && (((head >> 19) & 3) == 1 || ((head >> 17) & 3) == 0)) return false;  // reserved version or layer
  if (n >= 3 && (((head >> 12) & 15) == 15 || ((head >> 10) & 3) == 3)) return false;  // bad bit rate or frequency
  if (n >= 4 && (head & 3) == 2) return false;  // reserved emphasis
  return !fixed || ((head ^ fixed) & FIXEDBITS & mask) == 0;
}

// The length of the frame a header begins; 0 for free format.
int framelength(uint32_t head) {
  static const short kbps[2][3][15] = {
      {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
       {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
       {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}},
      {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
       {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
       {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}}};
  static const int hz[3] = {44100, 48000, 32000};
  int version = (head >> 19) & 3;  // 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5
  int layer = (head >> 17) & 3;    // 3 layer I, 2 layer II, 1 layer III
  int index = (head >> 12) & 15;
  int padding = (head >> 9) & 1;
  if (index == 0) return 0;
  int lsf = version == 3 ? 0 : 1;
  int freq = hz[(head >> 10) & 3] >> (version == 3 ? 0 : version == 2 ? 1 : 2);
  int rate = kbps[lsf][3 - layer][index] * 1000;
  if (layer == 3) return (12 * rate / freq + padding) * 4;
  if (layer == 1 && lsf) return 72 * rate / freq + padding;
  return 144 * rate / freq + padding;
}

uint32_t header(const unsigned char* h) {
  return static_cast<uint32_t>(h[0]) << 24 | static_cast<uint32_t>(h[1]) << 16 | static_cast<uint32_t>(h[2]) << 8 | h[3];
}

}  // namespace

// Moves the bytes of frames from pend to feed, noting in ends where each
// frame completed there ends.
void Mp3decode::frames(std::string* feed, std::vector<size_t>* ends) {
  size_t pos = 0;
  for (;;) {
    if (need > 0) {
      size_t k = pend.size() - pos < static_cast<size_t>(need) ? pend.size() - pos : static_cast<size_t>(need);
      feed->append(pend, pos, k);
      pos += k;
      need -= static_cast<int>(k);
      if (need > 0) break;
      ends->push_back(feed->size());
      continue;
    }
    size_t avail = pend.size() - pos;
    if (avail == 0) break;
    int n = avail < 4 ? static_cast<int>(avail) : 4;
    const unsigned char* h = reinterpret_cast<const unsigned char*>(pend.data()) + pos;
    int length = -1;
    if (headerstart(h, n, fixed)) {
      if (n < 4) {
        if (fixed) {
          feed->append(pend, pos + prefixfed, n - prefixfed);
          prefixfed = n;
        }
        break;
      }
      uint32_t head = header(h);
      length = framelength(head);
      // Out of step (after junk), a header counts only when the stream's
      // next header follows its frame: junk has false headers every few
      // KB, hardly ever two in a row. A stream that starts with a header is
      // taken at its word.
      size_t end = avail < MAXFRAME + 4u ? avail : MAXFRAME + 4u;
      if (length == 0) {
        // Free format: the frame ends where the stream's next header begins.
        size_t next = 4;
        while (next + 4 <= end && !headerstart(h + next, 4, head)) next++;
        if (next + 4 <= end) {
          length = static_cast<int>(next);
        } else if (avail < MAXFRAME + 4u) {
          break;  // wait for the rest of it
        } else {
          length = -1;
        }
      } else if (!fixed && begun) {
        if (avail < static_cast<size_t>(length) + 4) break;  // wait for the next header
        if (!headerstart(h + length, 4, head)) length = -1;
      }
    }
    begun = true;
    if (length < 0) {
      // Out of step: seek a header from here on, of any stream.
      if (fixed) {
        fixed = 0;
        continue;
      }
      pos++;
      if (prefixfed > 0) prefixfed--;
      continue;
    }
    fixed = header(h);
    feed->append(pend, pos + prefixfed, 4 - prefixfed);
    prefixfed = 0;
    pos += 4;
    need = length - 4;
  }
  pend.erase(0, pos);
}

// The decoder is given the bytes of one frame (or the start of one), then
// asked again with none while it produces frames. A frame may come out with
// no samples (the first header, a tag frame, a layer III frame whose
// reservoir is missing), which looks like a request for more input: two
// such answers end the asking. An error starts the decoder afresh, so that
// it never stays stuck on a bad frame: the next frame starts clean.
void Mp3decode::decode(unsigned char* bytes, size_t n) {
  // At most one frame per call: 1152 samples a channel.
  static short left[4608], right[4608];
  mp3data_struct info;
  for (int empty = 0; empty < 2;) {
    memset(&info, 0, sizeof info);
    int r = hip_decode1_headers(hip, n ? bytes : nullptr, n, left, right, &info);
    ncalls++;
    n = 0;
    if (r < 0) {
      ReleaseMP3(hip);
      hip = static_cast<hip_t>(AllocMP3());
      return;
    }
    if (r == 0) {
      empty++;
      continue;
    }
    channels = info.stereo == 2 ? 2 : 1;
    frequency = mp3freqindex(info.samplerate);
    static char pcm[4 * 4608];
    int k = 0;
    for (int i = 0; i < r && i < 4608; i++) {
      pcm[k++] = static_cast<char>(left[i] & 255);
      pcm[k++] = static_cast<char>((left[i] >> 8) & 255);
      if (channels == 2) {
        pcm[k++] = static_cast<char>(right[i] & 255);
        pcm[k++] = static_cast<char>((right[i] >> 8) & 255);
      }
    }
    out.addstr(pcm, k);
  }
}

// A slice is taken in pieces of this size: the input held here and the
// frames cut from it stay small, whatever the slice, so that they take no
// memory of the slice's size from the system at every call. The frames are
// those of the whole slice, cut and decoded in the same order.
constexpr int MP3PIECE = 1 << 16;

void Mp3decode::process(const char* bytes, int n) {
  do {
    int k = n < MP3PIECE ? n : MP3PIECE;
    piece(bytes, k);
    bytes += k;
    n -= k;
  } while (n > 0 && hip);
}

void Mp3decode::piece(const char* bytes, int n) {
  if (n > 0) pend.append(bytes, static_cast<size_t>(n));
  std::string feed;
  std::vector<size_t> ends;
  frames(&feed, &ends);
  if (feed.size() > (ends.empty() ? 0 : ends.back())) ends.push_back(feed.size());  // a frame begun
  size_t from = 0;
  for (size_t end : ends) {
    if (!hip) return;
    decode(reinterpret_cast<unsigned char*>(&feed[from]), end - from);
    from = end;
  }
}

int Mp3encode::begin(Memory* m, int bitrate, int channels, int inrate, int outrate, int quality, int preset,
                     int optimisation) {
  lame = lame_init();
  if (!lame) return -1;
  lame_set_in_samplerate(lame, inrate);
  lame_set_bWriteVbrTag(lame, 0);
  stereo = channels != 1;
  lame_set_mode(lame, stereo ? STEREO : MONO);
  lame_set_num_channels(lame, stereo ? 2 : 1);
  lame_set_VBR(lame, vbr_off);
  lame_set_brate(lame, bitrate);
  lame_set_out_samplerate(lame, outrate);
  lame_set_strict_ISO(lame, 1);
  lame_set_quality(lame, quality);
  if (optimisation) lame_set_asm_optimizations(lame, optimisation, 0);
  if (preset) lame_set_preset(lame, preset);
  if (lame_init_params(lame) < 0) {
    m->term->printf(4, "#Mp3encode : ERROR in lame_init_params\n");
    return -1;
  }
  framesamples = lame_get_num_channels(lame) * 1152;
  grow(static_cast<int>(MP3EPIECE * 1.35 + 7200));
  return 0;
}

Mp3encode::~Mp3encode() {
  if (lame) lame_close(lame);
  free(buffer);
}

void Mp3encode::grow(int size) {
  if (size <= bufsize) return;
  free(buffer);
  buffer = static_cast<unsigned char*>(malloc(static_cast<size_t>(size)));
  bufsize = buffer ? size : 0;
}

// The slice goes to LAME in pieces of MP3EPIECE frames, each converted in
// a buffer of that size: LAME keeps what does not fill a frame for the next
// piece, so the frames are those of the slice given at once, and neither
// the samples nor LAME's output take memory of the slice's size.
void Mp3encode::encode(const char* bytes, int n) {
  if (!buffer) return;
  int channels = stereo ? 2 : 1;
  int frames = n / 2 / channels;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes);
  for (int done = 0; done < frames;) {
    int f = frames - done < MP3EPIECE ? frames - done : MP3EPIECE;
    for (int i = 0; i < f * channels; i++, p += 2) samples[i] = static_cast<short>(p[0] | (p[1] << 8));
    int k = stereo ? lame_encode_buffer_interleaved(lame, samples, f, buffer, bufsize)
                   : lame_encode_buffer(lame, samples, samples, f, buffer, bufsize);
    if (k > 0) out.addstr(reinterpret_cast<char*>(buffer), k);
    done += f;
  }
  int k = lame_encode_flush_nogap(lame, buffer, bufsize);
  if (k > 0) out.addstr(reinterpret_cast<char*>(buffer), k);
}

int Mp3encode::flush() {
  if (!buffer) return -1;
  int k = lame_encode_flush(lame, buffer, bufsize);
  if (k > 0) out.addstr(reinterpret_cast<char*>(buffer), k);
  return k < 0 ? -1 : 0;
}
