// A finite float is m 2^e with a 24-bit integer m and e from -149 to 104,
// so x 2/pi is m times 2/pi shifted: only a window of 128 of 2/pi's digits
// reaches the two bits of the quadrant and the fraction, since the digits
// before it give multiples of 4, and those after it less than 2^-100 of a
// quadrant. No float word comes nearer to a multiple of pi/2 than 2^-27.8
// of a quadrant (1.52278899e12 is the nearest), so the fraction keeps some
// 100 significant bits, and the remainder is rounded to double from 64.
#include "trigreduce.h"

#include <cmath>
#include <cstdint>
#include <cstring>

__extension__ typedef unsigned __int128 u128;

// 2/pi after the point, 64 bits a word; pi/2 times 2^63, rounded.
// scripts/twooverpi.py computes both and checks them here.
static const uint64_t TWOOVERPI[4] = {
    0xA2F9836E4E441529ULL,
    0xFC2757D1F534DDC0ULL,
    0xDB6295993C439041ULL,
    0xFE5163ABDEBBC561ULL,
};
static const uint64_t PIOVER2 = 0xC90FDAA22168C235ULL;

// The 128 digits of 2/pi from digit j on (digit 1 the first after the
// point), j from 1 to 103.
static u128 window(int j) {
  int i = (j - 1) / 64, s = (j - 1) % 64;
  u128 w = (static_cast<u128>(TWOOVERPI[i]) << 64) | TWOOVERPI[i + 1];
  if (s) w = (w << s) | (TWOOVERPI[i + 2] >> (64 - s));
  return w;
}

static int leadingzeros(u128 u) {
  uint64_t hi = static_cast<uint64_t>(u >> 64);
  return hi ? __builtin_clzll(hi) : 64 + __builtin_clzll(static_cast<uint64_t>(u));
}

// 2^k, for k from -1022 to 1023 (the C library's ldexp may be a slow call).
static double twoto(int k) {
  uint64_t b = static_cast<uint64_t>(k + 1023) << 52;
  double d;
  memcpy(&d, &b, sizeof d);
  return d;
}

// The reduction of a finite float above pi/4 (bits: its single's), out of
// line so that smaller arguments pay a test and no more.
__attribute__((noinline)) static int reduce(uint32_t bits, double* r) {
  uint32_t magnitude = bits & 0x7FFFFFFFu;
  u128 m = (magnitude & 0x7FFFFFu) | 0x800000u;
  int e = static_cast<int>(magnitude >> 23) - 150;  // from -24 on here
  // x 2/pi = m W 2^(e-j-127) plus less than 2^-100 for the digits after
  // the window W: the product P = m W has f = j + 127 - e bits after the
  // point, from 126 (large x) to 152.
  int j = e >= 2 ? e - 1 : 1;
  int f = j + 127 - e;
  u128 w = window(j);
  u128 lo = m * static_cast<uint64_t>(w);
  u128 mid = m * static_cast<uint64_t>(w >> 64) + (lo >> 64);  // P >> 64
  uint64_t low = static_cast<uint64_t>(lo);
  int q = static_cast<int>(mid >> (f - 64)) & 3;
  // The fraction, 128 bits after the point.
  u128 frac = f >= 128 ? (mid << (64 - (f - 128))) | (low >> (f - 128)) : ((mid << 64) | low) << (128 - f);
  bool below = frac >> 127;  // the fraction is at least 1/2: toward the next quadrant
  if (below) {
    q = (q + 1) & 3;
    frac = -frac;
  }
  double d = 0.0;
  if (frac) {
    int z = leadingzeros(frac);  // at most 27 (see above)
    uint64_t top = static_cast<uint64_t>((frac << z) >> 64);
    // |r| = top 2^(-64-z) times pi/2 = p 2^(-127-z), p from 2^126 to 2^128
    u128 p = static_cast<u128>(top) * PIOVER2;
    int shift = p >> 127 ? 64 : 63;
    uint64_t head = static_cast<uint64_t>(p >> shift);
    head |= (p << (128 - shift)) != 0;  // sticky: the conversion rounds once
    d = static_cast<double>(head) * twoto(shift - 127 - z);
  }
  if (below) d = -d;
  if (bits >> 31) {
    *r = -d;
    return (4 - q) & 3;
  }
  *r = d;
  return q;
}

int trig_reduce(float x, double* r) {
  uint32_t bits;
  memcpy(&bits, &x, sizeof bits);
  uint32_t magnitude = bits & 0x7FFFFFFFu;
  if (magnitude - 0x3F490FDBu < 0x7F800000u - 0x3F490FDBu) return reduce(bits, r);
  // A NaN and up to the float below pi/4: as they are. An infinity gives
  // the processor's default NaN, as a C library's sin of it does (some
  // give a NaN of the other sign).
  *r = magnitude == 0x7F800000u ? static_cast<double>(x) - static_cast<double>(x) : static_cast<double>(x);
  return 0;
}

double reduced_sin(float x) {
  double r;
  switch (trig_reduce(x, &r)) {
    case 0: return sin(r);
    case 1: return cos(r);
    case 2: return -sin(r);
    default: return -cos(r);
  }
}

double reduced_cos(float x) {
  double r;
  switch (trig_reduce(x, &r)) {
    case 0: return cos(r);
    case 1: return -sin(r);
    case 2: return -cos(r);
    default: return sin(r);
  }
}

double reduced_tan(float x) {
  double r;
  return trig_reduce(x, &r) & 1 ? -1.0 / tan(r) : tan(r);
}
