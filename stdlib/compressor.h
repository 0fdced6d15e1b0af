// The dynamics compressor: turns a 32-bit stereo mix into 16-bit stereo,
// window by window, following the loudness with an attack/release envelope
// in 8.8 dB and ramping its Q15 gain linearly across each window.
#ifndef NYD_COMPRESSOR_H
#define NYD_COMPRESSOR_H

#include <cstdint>

class Memory;

constexpr int COMPRESSOR_PREPROC = 1;
constexpr int COMPRESSOR_PEAK = 2;
constexpr int COMPRESSOR_AVERAGE = 4;
constexpr int COMPRESSOR_RMS = 8;

class Compressor {
 public:
  Memory* m;
  int flags;
  int w;        // window shift (0..31)
  int64_t N;    // window length in frames, 2^w
  int32_t G;    // gain at the end of the last window (Q15)
  int32_t maxgain;  // Q15
  int32_t E;    // envelope, 8.8 dB above the threshold
  int32_t P;    // previous window's excess over the threshold (8.8 dB)
  int32_t A, B, R;  // attack, attack mix and release coefficients (Q15)
  int32_t T;    // threshold (8.8 dB, -128*256..0)
  int32_t O;    // output gain (256 = 1.0)
  uint16_t gaindb[256];    // by whole decibels; 0..127 filled
  uint16_t gainfrac[256];  // by 1/256 decibel

  // w must already be a shift of 0..31 and rate / 2^w at least 1 (see
  // windowfits).
  Compressor(Memory* m, float threshold, float ratio, float attack, float release, int32_t rate, float makeup,
             float maximum, int w, int32_t gain, int32_t envelope, int32_t excess, int flags);

  // A level 0..32767 in 8.8 dB (0 at full scale).
  int32_t sampletodb(int32_t a) const;
  // An envelope in 8.8 dB as a Q15 gain.
  uint32_t eToGain(int32_t e) const;
  // One window: N frames of 32-bit stereo in, 16-bit stereo out.
  void processwindow(uint8_t* out, const uint8_t* in);

  // Whether shift w (0..31) gives a window that the rate can measure.
  static bool windowfits(int32_t rate, int w) { return rate >= 1 && (int64_t{1} << w) <= rate; }
};

void compressorForget(Memory* m, void* obj);

#endif
