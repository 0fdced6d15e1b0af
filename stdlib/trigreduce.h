// Sine, cosine and tangent of a single-precision argument with the
// argument reduced exactly: x - q pi/2 is computed from the binary digits
// of 2/pi, wherever x lies, and only the remainder (at most pi/4) reaches
// the C library, whose functions are accurate there on every host. For C
// libraries whose own reduction is inexact for large arguments.
#ifndef NYD_TRIGREDUCE_H
#define NYD_TRIGREDUCE_H

// The quadrant q (0 to 3) and *r, the remainder x - (q + 4k) pi/2 nearest
// to 0 (|*r| <= pi/4 within rounding), rounded to double from at least 60
// correct bits. A NaN gives 0 and *r = x, an infinity 0 and *r a NaN.
int trig_reduce(float x, double* r);

double reduced_sin(float x);
double reduced_cos(float x);
double reduced_tan(float x);

#endif
