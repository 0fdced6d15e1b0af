// The C library of the Windows build computes sin and cos on the x87 unit,
// which reduces by a 66-bit pi, wrong from about 2^45 on, and beyond 2^63
// by pi rounded to 64 bits; tan comes from the system's DLL. The argument
// is reduced exactly here, so that all three give what the Unix builds
// give.
#include "trig_host.h"
#include "trigreduce.h"

double host_sin(float x) { return reduced_sin(x); }
double host_cos(float x) { return reduced_cos(x); }
double host_tan(float x) { return reduced_tan(x); }
