// The natives of byte buffers, audio mixing, compressor and resonator.
#include "compiler.h"

int Compiler::addstdlibbuf() { return 0; }
