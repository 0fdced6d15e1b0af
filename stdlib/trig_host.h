// Sine, cosine and tangent of a float, in double precision, for the float
// natives to round once. The Unix builds call the C library, which reduces
// every argument exactly (unx_trighost.cpp). nydwin's C library reduces
// large ones inexactly (cos 1e30 came out 0.16 for -0.61), so its twin in
// win32/ reduces the argument itself (trigreduce.h).
#ifndef NYD_TRIG_HOST_H
#define NYD_TRIG_HOST_H

double host_sin(float x);
double host_cos(float x);
double host_tan(float x);

#endif
