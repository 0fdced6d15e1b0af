// Radix-2 FFT over single-precision complex numbers.
#ifndef NYD_FFT_H
#define NYD_FFT_H

struct Complx {
  float re;
  float im;
};

// Transforms n complex numbers (n a power of two) from in to out, with the
// twiddle exp(+j t) when inverse is 0 and exp(-j t) otherwise; no scaling.
// 0, or -1 when a scratch array cannot be allocated.
int nyd_fft(const Complx* in, Complx* out, int n, int inverse);

#endif
