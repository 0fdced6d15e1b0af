// The allocation probe on Windows: the test program is linked with
// --wrap=malloc, so every call of malloc in it (the codec libraries and
// operator new too) comes here first.
#include <atomic>
#include <cstddef>

#include "alloc_probe.h"

namespace {
std::atomic<size_t> biggest{0};
}

extern "C" void* __real_malloc(size_t n);

extern "C" void* __wrap_malloc(size_t n) {
  size_t seen = biggest.load(std::memory_order_relaxed);
  while (n > seen && !biggest.compare_exchange_weak(seen, n, std::memory_order_relaxed)) {
  }
  return __real_malloc(n);
}

namespace allocprobe {

bool available() { return true; }

void reset() { biggest.store(0, std::memory_order_relaxed); }

size_t largest() { return biggest.load(std::memory_order_relaxed); }

}  // namespace allocprobe
