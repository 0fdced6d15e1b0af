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

void Mp3decode::process(const char* bytes, int n) {
  out.reinit();
  if (!hip) return;
  // At most one frame per call: 1152 samples a channel.
  static short left[4608], right[4608];
  mp3data_struct info;
  unsigned char* in = reinterpret_cast<unsigned char*>(const_cast<char*>(bytes));
  size_t len = static_cast<size_t>(n);
  // The decoder takes the input once, then is asked again with none until it
  // stops producing. A frame may come out with no samples (a tag frame, the
  // first header, a layer III frame whose reservoir is missing), which looks
  // like a request for more input: only a run of empty answers ends the call.
  // Asking again when input is missing changes nothing.
  int empty = 0;
  while (empty < 32) {
    memset(&info, 0, sizeof info);
    int r = hip_decode1_headers(hip, len ? in : nullptr, len, left, right, &info);
    len = 0;
    if (r < 0) break;
    if (r == 0) {
      empty++;
      continue;
    }
    empty = 0;
    channels = info.stereo == 2 ? 2 : 1;
    frequency = mp3freqindex(info.samplerate);
    for (int i = 0; i < r; i++) {
      out.addchar(static_cast<char>(left[i] & 255));
      out.addchar(static_cast<char>((left[i] >> 8) & 255));
      if (channels == 2) {
        out.addchar(static_cast<char>(right[i] & 255));
        out.addchar(static_cast<char>((right[i] >> 8) & 255));
      }
    }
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
  grow(1152 * 5 / 4 + 7200);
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

void Mp3encode::encode(const short* samples, int n) {
  if (stereo) n /= 2;
  grow(static_cast<int>(n * 1.35 + 7200));
  if (!buffer) return;
  int k = stereo ? lame_encode_buffer_interleaved(lame, const_cast<short*>(samples), n, buffer, bufsize)
                 : lame_encode_buffer(lame, samples, samples, n, buffer, bufsize);
  if (k > 0) out.addstr(reinterpret_cast<char*>(buffer), k);
  k = lame_encode_flush_nogap(lame, buffer, bufsize);
  if (k > 0) out.addstr(reinterpret_cast<char*>(buffer), k);
}

int Mp3encode::flush() {
  if (!buffer) return -1;
  int k = lame_encode_flush(lame, buffer, bufsize);
  if (k > 0) out.addstr(reinterpret_cast<char*>(buffer), k);
  return k < 0 ? -1 : 0;
}
