// The largest single malloc request of the test process since the last
// reset: lets a test check that a decoder refuses a hostile size before it
// allocates anything that large. Only plain builds can watch (the sanitizers
// own malloc); available() tells.
#ifndef NYD_TEST_ALLOC_PROBE_H
#define NYD_TEST_ALLOC_PROBE_H

#include <cstddef>

namespace allocprobe {

bool available();
void reset();
size_t largest();

}  // namespace allocprobe

#endif
