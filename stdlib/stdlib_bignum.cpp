// The natives of big integers.
#include "compiler.h"

int Compiler::addstdlibbignums() { return 0; }
