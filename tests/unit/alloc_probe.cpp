// malloc of the test binary: the C library's own, with the largest request
// noted. Shared libraries (libpng, giflib, libjpeg) and operator new reach it
// too, since the executable's definition takes precedence. Under
// AddressSanitizer, which owns malloc, its allocator hook notes every
// request instead (calloc and realloc included).
#include "alloc_probe.h"

#include <atomic>

#if defined(__SANITIZE_THREAD__)
#define NYD_PROBE_OFF 1
#elif defined(__SANITIZE_ADDRESS__)
#define NYD_PROBE_ASAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define NYD_PROBE_OFF 1
#elif __has_feature(address_sanitizer)
#define NYD_PROBE_ASAN 1
#endif
#endif

namespace {
std::atomic<size_t> biggest{0};

void note(size_t n) {
  size_t seen = biggest.load(std::memory_order_relaxed);
  while (n > seen && !biggest.compare_exchange_weak(seen, n, std::memory_order_relaxed)) {
  }
}
}  // namespace

#if defined(NYD_PROBE_ASAN)
// The sanitizer runtime's own (sanitizer/allocator_interface.h, which not
// every compiler installs).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                                         void (*free_hook)(const volatile void*));

namespace {
void mallochook(const volatile void*, size_t n) { note(n); }
void freehook(const volatile void*) {}
const int installed = __sanitizer_install_malloc_and_free_hooks(mallochook, freehook);
}  // namespace
#elif !defined(NYD_PROBE_OFF)
extern "C" void* __libc_malloc(size_t n);

extern "C" void* malloc(size_t n) {
  note(n);
  return __libc_malloc(n);
}
#endif

namespace allocprobe {

bool available() {
#if defined(NYD_PROBE_ASAN)
  return installed != 0;
#elif defined(NYD_PROBE_OFF)
  return false;
#else
  return true;
#endif
}

void reset() { biggest.store(0, std::memory_order_relaxed); }

size_t largest() { return biggest.load(std::memory_order_relaxed); }

}  // namespace allocprobe
