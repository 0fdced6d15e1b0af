// The pump thread of the Mac sound output: it moves bytes from pipe A
// through the ring into pipe B, so that neither the event loop nor the
// device waits on the other.
#include <fcntl.h>
#include <sys/select.h>
#include <unistd.h>

#include <cerrno>

#include "mac_audio.h"

void* internaudio(void* audio) {
  static_cast<Audio*>(audio)->InternalBuffer();
  return nullptr;
}

void Audio::InternalBuffer() {
  // Only these are touched here; the stop frees them after joining.
  const int in = pipeAr, out = pipeBw;
  char* const bytes = ring;
  const int64_t size = ringsize;
  fcntl(out, F_SETFL, fcntl(out, F_GETFL) | O_NONBLOCK);
  int64_t r = 0, w = 0;
  for (;;) {
    // One byte always stays free, so that full and empty differ.
    int64_t lim = r == 0 ? size - 1 : r - 1;
    bool full = w == lim, empty = r == w;
    fd_set rd, wr;
    FD_ZERO(&rd);
    FD_ZERO(&wr);
    if (!full) FD_SET(in, &rd);
    if (!empty) FD_SET(out, &wr);
    int top = (in > out ? in : out) + 1;
    if (select(top, &rd, &wr, nullptr, nullptr) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (!full && FD_ISSET(in, &rd)) {
      int64_t n = w < lim ? lim - w : size - w;
      ssize_t k = read(in, bytes + w, static_cast<size_t>(n));
      // The end of pipe A is the stop: what the ring holds is dropped.
      if (k == 0) break;
      if (k < 0 && errno != EAGAIN && errno != EINTR) break;
      if (k > 0) {
        w += k;
        if (w >= size) w -= size;
      }
    }
    if (!empty && FD_ISSET(out, &wr)) {
      int64_t n = r < w ? w - r : size - r;
      ssize_t k = write(out, bytes + r, static_cast<size_t>(n));
      if (k > 0) {
        r += k;
        if (r >= size) r -= size;
      }
    }
  }
  // The IO procedure reads the end of pipe B and plays silence from there.
  close(out);
}
