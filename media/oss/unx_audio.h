// Sound output on the OSS device. A ring of fixed-size buffers feeds the
// device; each time a buffer has gone out, the program's data callback gives
// the bytes that refill it. The event loop reports the device writable, so
// playback needs no thread.
//
// States: idle (descriptor 0, no buffers); playing (device open, configured,
// non-blocking, watched for writing, ring allocated); claimed after a failed
// start (descriptor held, or -1 when the open failed; no buffers, no watch).
// Only a stop leaves the claimed state.
#ifndef NYD_UNX_AUDIO_H
#define NYD_UNX_AUDIO_H

#include <cstdint>

#include "audio_callback.h"
#include "unx_audio_device.h"

class Memory;

class Audio {
 public:
  int fd = 0;        // 0 while no device is claimed
  int volume = -1;   // packed (first << 16) + (second & 0xFFFF); only stored
  int nbuffers = 0;  // 0 while no buffers are held
  int buffersize = 0;
  int bits = 8;    // 8 or 16
  int index = 0;   // the buffer being written to the device
  int offset = 0;  // bytes of that buffer the device has taken
  char** buffers = nullptr;
  Memory* m = nullptr;
  uint32_t cbblock = 0;  // block address; freed by the machine's stop
  AudioDevice device = audiodevice_oss;
  // Changes whenever the ring is freed, so that code running around a
  // callback can tell that the buffers it was working on are gone.
  unsigned ringgeneration = 0;

  Audio() = default;
  ~Audio();
  Audio(const Audio&) = delete;
  Audio& operator=(const Audio&) = delete;

  // Makes the rooted callback block and registers the natives. 0, -1 when
  // the block cannot be made, or the registration's code.
  int init(Memory* mem);

  // 1 when the output started, 0 when not.
  int PlayStart(int rate, int channels, int bytes, int samplebits, int count);
  int PlayStop();  // always 0
  void PlayVolume(int first, int second);
  void WaveOutFreeAll();
  // Refills buffer i: 0, or the code of a failed push or run.
  int OutFillBuffer(int i);
  int PlayData();  // always 0

  void silence(int i);
};

// The event loop's callback for the device; user is the Audio.
int audioEventPlayData(int fd, void* user, int event);

int nydsoundInit(void* arg, Memory* m, void** obj);
void nydsoundRelease(void* obj);

#endif
