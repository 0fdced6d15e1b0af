// The sound device as the output sees it: open, a few control requests,
// write and close. The real calls work on an OSS device file; tests put a
// pipe and their own control function in its place.
#ifndef NYD_UNX_AUDIO_DEVICE_H
#define NYD_UNX_AUDIO_DEVICE_H

// Control requests. The value goes in and comes back as the driver set it.
constexpr int AUDIODEV_RESET = 0;     // value 0
constexpr int AUDIODEV_SETFMT = 1;    // sample format: 8 (unsigned 8-bit) or 16 (signed 16-bit LE)
constexpr int AUDIODEV_STEREO = 2;    // 1 stereo, 0 mono
constexpr int AUDIODEV_SPEED = 3;     // sample rate
constexpr int AUDIODEV_NONBLOCK = 4;  // value 1: writes never wait

struct AudioDevice {
  const char* path;
  // Opens the path write-only: a descriptor, or -1.
  int (*open)(const char* path);
  // One request: negative on failure.
  int (*control)(int fd, int request, int* value);
  // Writes at most n bytes without waiting: the count taken, or -1.
  int (*write)(int fd, const char* bytes, int n);
  void (*close)(int fd);
};

// The OSS device "/dev/audio".
extern const AudioDevice audiodevice_oss;

#endif
