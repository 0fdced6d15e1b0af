// Time stretching and pitch shifting of 16-bit PCM as a stream, and tempo
// detection, over SoundTouch with float samples. The rate is fixed at
// 44100 Hz: other rates only change the algorithm's time constants.
#ifndef NYD_SNDTOUCH_H
#define NYD_SNDTOUCH_H

#include <cstdint>

#include "streamout.h"

namespace soundtouch {
class SoundTouch;
}

// The tempo change is kept within -95..5000 % and the pitch within -60..60
// semitones.
class SNDtouch {
 public:
  SNDtouch(int stereo, float tempo, float pitch, int quickseek, int antialias);
  ~SNDtouch();
  SNDtouch(const SNDtouch&) = delete;
  SNDtouch& operator=(const SNDtouch&) = delete;
  // Feeds n bytes (a last odd byte or half frame is dropped).
  void process(const char* bytes, int n);
  // Pushes out the samples still held back.
  void flush();
  void setpitch(float semitones);
  void settempo(float change);
  Streamout out;

 private:
  int stereo;
  float fbuf[2048];
  int16_t sbuf[2048];
  soundtouch::SoundTouch* st;
  int feed(const char* bytes, int n);
  void drain();
};

// The tempo of 16-bit PCM in beats per minute; 0 or less when none is found
// or the rate is one the detector cannot work at.
float sndtbpm(const char* bytes, int n, int stereo, int rate);

// f * 32767 truncated toward zero, clipped to 16 bits.
int16_t sndtsample(float f);

#endif
