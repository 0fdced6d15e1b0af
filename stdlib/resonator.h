// The resonator: a damped second-order resonant filter over 16-bit samples
// with an envelope follower whose values are kept in a ring, to tell how
// strongly a sound excites one frequency.
#ifndef NYD_RESONATOR_H
#define NYD_RESONATOR_H

#include <cstdint>

#include "heap.h"

class Memory;

// The longest ring: its bytes stay within the bound of strings, as every
// size a program gives does.
constexpr int32_t RESONATOR_MAXRING = MAX_LENGTH / 4;

class Resonator {
 public:
  Memory* m;
  int32_t ringsize;
  int32_t ringpos = 0;
  float envelope = 0, y1 = 0, y2 = 0;
  float f;  // 1/a: the angular frequency per sample is sqrt(a)
  float c;  // damping
  float g;  // envelope factor
  float* ring;

  // ring must hold ringsize zero floats from calloc; the resonator owns it.
  // Its bytes are declared to m (when not null) for the resonator's life.
  Resonator(Memory* m, int32_t ringsize, float a, float g, float* ring);
  ~Resonator();
  Resonator(const Resonator&) = delete;
  Resonator& operator=(const Resonator&) = delete;

  // Every stride-th of the first count 16-bit samples at p.
  void processwindow(const uint8_t* p, int64_t stride, int64_t count);
  float getAmp() const { return ring[ringpos]; }
  // The native bytes it holds.
  int64_t held() const { return static_cast<int64_t>(sizeof(Resonator)) + 4 * int64_t(ringsize); }
};

void resonatorForget(Memory* m, void* obj);

#endif
