// The OpenGL binding.
#include "qgl.h"

int nydglInit(void*, Memory*, void**) { return 0; }
void nydglRelease(void*) {}
