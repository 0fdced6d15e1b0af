/*
 * Computes sine, cosine and tangent of a float argument in double precision.
 */
#include <cmath>

#include "trig_host.h"

double host_sin(float x) { return sin(static_cast<double>(x)); }
double host_cos(float x) { return cos(static_cast<double>(x)); }
double host_tan(float x) { return tan(static_cast<double>(x)); }
