// The OSS device through the platform's calls.
#include "unx_audio_device.h"

#include <fcntl.h>
#include <linux/soundcard.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

int ossopen(const char* path) { return ::open(path, O_WRONLY); }

int osscontrol(int fd, int request, int* value) {
  switch (request) {
    case AUDIODEV_RESET:
      return ioctl(fd, SNDCTL_DSP_RESET, value);
    case AUDIODEV_SETFMT:
      return ioctl(fd, SNDCTL_DSP_SETFMT, value);
    case AUDIODEV_STEREO:
      return ioctl(fd, SNDCTL_DSP_STEREO, value);
    case AUDIODEV_SPEED:
      return ioctl(fd, SNDCTL_DSP_SPEED, value);
    case AUDIODEV_NONBLOCK: {
      // Some drivers refuse FIONBIO; the descriptor flag then does it, so
      // that a write never holds up the event loop.
      int k = ioctl(fd, FIONBIO, value);
      int flags = fcntl(fd, F_GETFL);
      if (flags < 0) return k;
      int want = *value ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
      return fcntl(fd, F_SETFL, want) < 0 ? k : 0;
    }
    default:
      return -1;
  }
}

int osswrite(int fd, const char* bytes, int n) {
  ssize_t k = ::write(fd, bytes, static_cast<size_t>(n));
  return k < 0 ? -1 : static_cast<int>(k);
}

void ossclose(int fd) { ::close(fd); }

}  // namespace

const AudioDevice audiodevice_oss = {"/dev/audio", ossopen, osscontrol, osswrite, ossclose};
