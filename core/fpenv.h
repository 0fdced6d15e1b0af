// The floating-point environment the language's floats rely on.
#ifndef NYD_FPENV_H
#define NYD_FPENV_H

// Puts the processor back to IEEE rules for subnormal numbers. A shared
// library built with fast-math (the time-stretching library is one) switches
// flush-to-zero and denormals-are-zero on for the whole process when it is
// loaded; programs would then see 1.0 / nil (the smallest subnormal) as a
// division by zero.
void fpenv_ieee();

#endif
