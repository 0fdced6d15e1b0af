// Sound playback through waveOut and recording through waveIn. Each
// direction queues a ring of driver buffers with its device; the device
// reports every finished buffer as a message to the hidden notification
// window, whose handler runs the program's callback and queues the buffer
// again.
//
// States of each direction: idle; running (the flag set, buffers
// circulating); stopping (a stop asked while buffers are still out). The
// device closes when the last outstanding buffer comes back, so a start
// answers nil until then.
#ifndef NYD_WIN_AUDIO_H
#define NYD_WIN_AUDIO_H

#include <windows.h>
#include <mmsystem.h>

#include <cstdint>

#include "audio_callback.h"

class Memory;

// One driver buffer: its header and data, both from GlobalAlloc, locked
// while the buffer exists.
struct Wavebuffer {
  uint16_t rate;     // written, never read
  uint8_t channels;  // written, never read
  int bytes;
  uint8_t bits;
  HWND window;  // the notification window
  HGLOBAL headmem;
  WAVEHDR* head;
  HGLOBAL datamem;
  char* data;
};

class Audio {
 public:
  HWAVEOUT out = nullptr;
  HWAVEIN in = nullptr;
  int volume = -1;  // packed (first << 16) + (second & 0xFFFF)
  int playcount = 0;
  Wavebuffer* playbuffers = nullptr;
  int playout = 0;  // buffers queued with the device
  int playstopping = 0;
  int playing = 0;
  int reccount = 0;
  Wavebuffer* recbuffers = nullptr;
  int recout = 0;
  int recstopping = 0;
  int recording = 0;
  Memory* m = nullptr;
  uint32_t cbblock = 0;  // block address; freed by the machine's stop

  Audio() = default;
  ~Audio();
  Audio(const Audio&) = delete;
  Audio& operator=(const Audio&) = delete;

  // Makes the rooted callback block, registers the message handlers and
  // the natives. 0, -1 when the block cannot be made, or the
  // registration's code.
  int init(Memory* mem);

  // 1 when the direction started, 0 when not.
  int PlayStart(int rate, int channels, int bytes, int samplebits, int count);
  int RecStart(int rate, int channels, int bytes, int samplebits, int count);
  // Raise the stopping flag; always 0.
  int PlayStop();
  int RecStop();
  void PlayVolume(int first, int second);

  // The buffer-done steps of buffer index.
  int PlayData(int index);
  int RecData(int index);
  // Refills a play buffer: 0, or the code of a failed push or run.
  int OutFillBuffer(int index);
  // Hands a record buffer to the record callback: 0 or that code.
  int InReadBuffer(int index);
  void WaveOutFreeAll();
  void WaveInFreeAll();

  // The index of the live buffer whose header is at address head, or -1
  // (a message about a ring already freed).
  static int findbuffer(const Wavebuffer* ring, int count, intptr_t head);
  // Ends both directions at once, with no callback: the devices are reset
  // and closed before their buffers go, and their last messages are taken
  // out of the queue.
  void shutdown();
};

// Messages that the devices send with CALLBACK_WINDOW.
int audioEventPlayData(void* obj, int msg, uintptr_t wparam, intptr_t lparam);
int audioEventPlayClose(void* obj, int msg, uintptr_t wparam, intptr_t lparam);
int audioEventRecData(void* obj, int msg, uintptr_t wparam, intptr_t lparam);

// The device format: PCM, bits 8 when 8 or less asked, else 16. 0, or
// WAVERR_BADFORMAT when the values do not fit the format's fields.
unsigned audioformat(WAVEFORMATEX* format, int rate, int channels, int samplebits);
// The message printed for a failed waveInOpen, or null.
const char* audioinerror(unsigned code);

int nydsoundInit(void* arg, Memory* m, void** obj);
void nydsoundRelease(void* obj);

#endif
