// MPEG audio over LAME: a streaming decoder of layers II and III (one hip
// decoder per stream object) and a constant-bit-rate MP3 encoder.
#ifndef NYD_MP3CODEC_H
#define NYD_MP3CODEC_H

#include <lame/lame.h>

#include <cstdint>
#include <string>
#include <vector>

#include "streamout.h"

class Memory;

// A decoder state of its own, and the format of its last decoded frame.
void* AllocMP3();
void ReleaseMP3(void* state);

class Mp3decode {
 public:
  Mp3decode();
  ~Mp3decode();
  Mp3decode(const Mp3decode&) = delete;
  Mp3decode& operator=(const Mp3decode&) = delete;
  // Adds n stream bytes and appends to out the PCM of every frame that is
  // complete now (16-bit little-endian, interleaved when stereo).
  void process(const char* bytes, int n);
  Streamout out;
  int channels = 0;   // of the last decoded frame
  int frequency = 0;  // sampling-frequency index of the last decoded frame

  // Input held back from the decoder (a header begun, a frame out of step
  // waiting for the header after it, a free-format frame whose end is not
  // there yet): never more than a frame and a header. And the decoder calls
  // made so far, a few per frame or slice whatever the input holds.
  int64_t held() const { return static_cast<int64_t>(pend.size()); }
  int64_t calls() const { return ncalls; }

 private:
  hip_t hip;
  std::string pend;    // input not given to the decoder yet
  int prefixfed = 0;   // bytes at the start of pend given already (a header begun in step)
  int need = 0;        // bytes of the current frame still to come
  uint32_t fixed = 0;  // the last header while in step with the stream, else 0
  bool begun = false;  // a frame was taken or a byte dropped
  int64_t ncalls = 0;
  void frames(std::string* feed, std::vector<size_t>* ends);
  void decode(unsigned char* bytes, size_t n);
  void piece(const char* bytes, int n);
};

class Mp3encode {
 public:
  Mp3encode() = default;
  ~Mp3encode();
  Mp3encode(const Mp3encode&) = delete;
  Mp3encode& operator=(const Mp3encode&) = delete;
  // 0, or LAME refuses the parameters (-1, the message printed).
  int begin(Memory* m, int bitrate, int channels, int inrate, int outrate, int quality, int preset, int optimisation);
  // Encodes the n / 2 16-bit little-endian samples at bytes (interleaved
  // when stereo) and ends the call on a frame boundary.
  void encode(const char* bytes, int n);
  // The last frames; -1 when LAME's buffer was too small.
  int flush();
  Streamout out;

 private:
  int framesamples = 0;
  int bufsize = 0;
  unsigned char* buffer = nullptr;
  lame_t lame = nullptr;
  int stereo = 1;
  static constexpr int MP3EPIECE = 1152 * 4;  // frames given to LAME at a time
  short samples[2 * MP3EPIECE];
  void grow(int size);
};

// The sampling-frequency index of a rate: 0 44100, 1 48000, 2 32000, 3 22050,
// 4 24000, 5 16000, 6 11025, 7 12000, 8 8000.
int mp3freqindex(int rate);

#endif
