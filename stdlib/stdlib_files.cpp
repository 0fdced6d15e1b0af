// The natives of files and directories.
#include "compiler.h"

int Compiler::addstdlibfiles() { return 0; }
