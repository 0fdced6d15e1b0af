// The natives of strings and their codecs.
#include "compiler.h"

int Compiler::addstdlibstr() { return 0; }
