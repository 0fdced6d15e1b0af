// Sound output through the Mac's default output device. Three threads run
// at their own pace: the event loop writes the program's bytes into pipe A,
// a pump thread moves them through a ring into pipe B, and the device's IO
// procedure reads pipe B, converts the bytes to floats and scales them by
// the master volume.
//
// States: stopped (no ring, no block, no pipes) and playing (pipes, ring,
// block, pump thread, running device, pipe A watched for writing).
#ifndef NYD_MAC_AUDIO_H
#define NYD_MAC_AUDIO_H

#include <CoreAudio/AudioHardware.h>
#include <pthread.h>

#include <atomic>
#include <cstdint>

#include "audio_callback.h"

class Memory;
class Terminal;

class Audio {
 public:
  int blocksize = 0;     // the buffer size given to the start
  int64_t ringsize = 0;  // bytes
  char* ring = nullptr;  // none while stopped
  int pipeAr = -1;       // read by the pump
  int pipeAw = -1;       // non-blocking; written on write events
  int pipeBr = -1;       // read by the IO procedure (blocking)
  int pipeBw = -1;       // written by the pump, which closes it when it ends
  char* block = nullptr;  // one callback's bytes; none while stopped
  int blockpos = 0;       // bytes of the block gone into pipe A
  int bits = 8;           // 8 or 16: only chooses the silence byte
  Memory* m = nullptr;
  uint32_t cbblock = 0;  // block address; freed by the machine's stop

  pthread_t pump;
  bool pumprunning = false;
  AudioDeviceID device = kAudioDeviceUnknown;  // set while the device runs
  bool watched = false;
  // Changes whenever the block is freed, so that code running around a
  // callback can tell that the block it was filling is gone.
  unsigned generation = 0;

  Audio() = default;
  ~Audio();
  Audio(const Audio&) = delete;
  Audio& operator=(const Audio&) = delete;

  // Makes the rooted callback block and registers the natives. 0, -1 when
  // the block cannot be made, or the registration's code.
  int init(Memory* mem);

  // 1; a failed set-up prints why, undoes what was made and stays stopped.
  int PlayStart(int rate, int channels, int bytes, int samplebits, int count);
  int PlayStop();  // always 0
  int PlayData();  // always 0
  // Refills the block: 0 or the code of a failed push or run.
  int OutFillBuffer();
  // The pump thread's body.
  void InternalBuffer();

  void silence();
};

// The pump thread's entry; the argument is the Audio.
void* internaudio(void* audio);

// Starts a thread. 1 with its id, or 0 after a warning on the terminal.
int threadCreate(void* (*function)(void*), void* argument, pthread_t* thread, Terminal* term);

// The master volume: 1.0 is unity. Written by the event loop's thread, read
// by the IO procedure; either value is fine for a cycle.
extern std::atomic<float> mastervol;
// Set before the device starts and cleared after it has stopped, so the IO
// procedure only reads them: the descriptor it reads (pipe B's read end),
// and the conversion buffer of convframes frames of 4 bytes.
extern int playbackfd;
extern char* convbuf;
extern UInt32 convframes;

// Finds and configures the default output device: its id, or
// kAudioDeviceUnknown after a warning. The device's description goes to the
// terminal as traces, never into the program's standard output.
AudioDeviceID GetDefaultOutputDevice(Terminal* term);
// Opens the device side reading the given descriptor: the running device,
// or kAudioDeviceUnknown after a warning, with nothing left open.
AudioDeviceID startaudio(int playback, Terminal* term);
// Stops the device and removes the IO procedure; no cycle runs afterwards.
void stopaudio(AudioDeviceID device);

OSStatus IOProc(AudioDeviceID device, const AudioTimeStamp* now, const AudioBufferList* input,
                const AudioTimeStamp* inputtime, AudioBufferList* output, const AudioTimeStamp* outputtime,
                void* client);

int audioEventPlayData(int fd, void* user, int event);

int nydsoundInit(void* arg, Memory* m, void** obj);
void nydsoundRelease(void* obj);

#endif
