// glXGetCurrentContext of the test binary: GLX's own, counted. The
// executable's definition takes precedence over the library's for every
// caller in it, the machine's code included.
#include "glx_probe.h"

#include <GL/glx.h>
#include <dlfcn.h>

#include <atomic>

namespace {

std::atomic<long> calls{0};

typedef GLXContext (*CURRENTPROC)();

CURRENTPROC glxs() {
  static CURRENTPROC real = reinterpret_cast<CURRENTPROC>(dlsym(RTLD_NEXT, "glXGetCurrentContext"));
  return real;
}

}  // namespace

extern "C" GLXContext glXGetCurrentContext() {
  calls.fetch_add(1, std::memory_order_relaxed);
  CURRENTPROC real = glxs();
  return real ? real() : nullptr;
}

namespace glxprobe {

long asked() { return calls.load(std::memory_order_relaxed); }

}  // namespace glxprobe
