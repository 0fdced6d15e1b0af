// The natives of floats and the FFT.
#include "compiler.h"

int Compiler::addstdlibfloat() { return 0; }
