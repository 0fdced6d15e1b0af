/*
 * Turns off flush-to-zero and denormals-are-zero on SSE builds; elsewhere does nothing.
 */
#include "fpenv.h"

#if defined(__SSE__) || defined(_M_X64)
#include <pmmintrin.h>
#include <xmmintrin.h>

void fpenv_ieee() {
  _MM_SET_FLUSH_ZERO_MODE(_MM_FLUSH_ZERO_OFF);
  _MM_SET_DENORMALS_ZERO_MODE(_MM_DENORMALS_ZERO_OFF);
}
#else
void fpenv_ieee() {}
#endif
