// SoundTouch in 1024-sample blocks: in s / 32768, out f * 32767.
#include "sndtouch.h"

#include <soundtouch/BPMDetect.h>
#include <soundtouch/SoundTouch.h>

#include <cstdint>
#include <exception>

using soundtouch::BPMDetect;
using soundtouch::SoundTouch;

static float insample(const char* p) {
  return static_cast<float>(static_cast<int16_t>(static_cast<unsigned char>(p[0]) | (static_cast<unsigned char>(p[1]) << 8))) / 32768.0f;
}

int16_t sndtsample(float f) {
  float v = f * 32767.0f;
  if (!(v > -32768.0f)) return v != v ? 0 : -32768;  // NaN gives silence
  if (v >= 32767.0f) return 32767;
  return static_cast<int16_t>(v);
}

// Beyond these SoundTouch never stops producing (a tempo near zero, a
// pitch far up) or writes outside its buffers (a pitch far down); NaN is no
// change.
static float limit(float v, float low, float high) {
  if (!(v == v)) return 0;
  return v < low ? low : (v > high ? high : v);
}
static float tempolimit(float change) { return limit(change, -95.0f, 5000.0f); }
static float pitchlimit(float semitones) { return limit(semitones, -60.0f, 60.0f); }

SNDtouch::SNDtouch(int stereoflag, float tempo, float pitch, int quickseek, int antialias)
    : stereo(stereoflag), fbuf(), sbuf(), st(new SoundTouch()) {
  st->setSampleRate(44100);
  st->setChannels(stereo ? 2 : 1);
  st->setTempoChange(tempolimit(tempo));
  st->setPitchSemiTones(pitchlimit(pitch));
  st->setRateChange(0);
  st->setSetting(SETTING_USE_QUICKSEEK, quickseek);
  st->setSetting(SETTING_USE_AA_FILTER, antialias);
}

SNDtouch::~SNDtouch() { delete st; }

void SNDtouch::setpitch(float semitones) { st->setPitchSemiTones(pitchlimit(semitones)); }
void SNDtouch::settempo(float change) { st->setTempoChange(tempolimit(change)); }

int SNDtouch::feed(const char* bytes, int n) {
  int samples = n < 2048 ? n / 2 : 1024;
  for (int i = 0; i < samples; i++) fbuf[i] = insample(bytes + 2 * i);
  st->putSamples(fbuf, static_cast<unsigned>(stereo ? samples / 2 : samples));
  drain();
  return samples * 2;
}

void SNDtouch::drain() {
  unsigned k;
  while ((k = st->receiveSamples(fbuf, 1024)) > 0) {
    int count = static_cast<int>(stereo ? 2 * k : k);
    char bytes[2 * 2048];
    for (int i = 0; i < count; i++) {
      sbuf[i] = sndtsample(fbuf[i]);
      bytes[2 * i] = static_cast<char>(sbuf[i] & 255);
      bytes[2 * i + 1] = static_cast<char>((sbuf[i] >> 8) & 255);
    }
    out.addstr(bytes, 2 * count);
  }
}

void SNDtouch::process(const char* bytes, int n) {
  while (n >= 2) {
    int used = feed(bytes, n);
    bytes += used;
    n -= used;
  }
}

void SNDtouch::flush() {
  st->flush();
  drain();
}

float sndtbpm(const char* bytes, int n, int stereo, int rate) {
  int channels = stereo ? 2 : 1;
  // The detector sizes its windows from 60 x rate in an int: past that it
  // fails an assertion instead of throwing.
  if (rate > INT32_MAX / 60) return 0;
  // The detector refuses rates it cannot decimate by throwing.
  try {
    BPMDetect bpm(channels, rate);
    float buf[4096];
    for (int done = 0; done + 1 < n;) {
      int samples = (n - done) / 2;
      if (samples > 4096) samples = 4096;
      for (int i = 0; i < samples; i++) buf[i] = insample(bytes + done + 2 * i);
      bpm.inputSamples(buf, samples / channels);
      done += samples * 2;
    }
    return bpm.getBpm();
  } catch (const std::exception&) {
    return 0;
  }
}
