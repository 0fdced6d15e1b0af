// The Mac sound output: the Audio object, its start and stop, and the write
// step that feeds pipe A from the program's data callback.
#include "mac_audio.h"

#include <fcntl.h>
#include <inttypes.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "heap.h"
#include "mac_audio_natives.h"
#include "memory.h"
#include "terminal.h"
#include "unx_hook.h"
#include "winutil.h"

namespace {

Unxhook* audiohook(Memory* m) { return m && m->winutil ? m->winutil->getunxhook() : nullptr; }

void closefd(int* fd) {
  if (*fd >= 0) close(*fd);
  *fd = -1;
}

constexpr int64_t RINGMARGIN = 96000;
constexpr int64_t RINGMIN = 1024;

}  // namespace

Audio::~Audio() { PlayStop(); }

int Audio::init(Memory* mem) {
  m = mem;
  cbblock = audiocbmake(m);
  if (!cbblock) return -1;
  return audioaddnatives(this);
}

void Audio::silence() { memset(block, bits == 8 ? 128 : 0, static_cast<size_t>(blocksize)); }

int threadCreate(void* (*function)(void*), void* argument, pthread_t* thread, Terminal* term) {
  // Joinable: the stop waits for the pump before freeing what it uses.
  int err = pthread_create(thread, nullptr, function, argument);
  if (err) {
    term->printf(2, "unable to create thread err=%d\n", err);
    return 0;
  }
  return 1;
}

int Audio::PlayStart(int, int, int bytes, int samplebits, int count) {
  if (ring) return 1;
  // The block needs one byte at least.
  if (bytes < 1) return 1;
  bits = samplebits > 8 ? 16 : 8;
  int a[2], b[2];
  if (pipe(a)) {
    m->term->printf(2, "unable to create pipe err=%d\n", errno);
    return 1;
  }
  if (pipe(b)) {
    m->term->printf(2, "unable to create pipe err=%d\n", errno);
    close(a[0]);
    close(a[1]);
    return 1;
  }
  pipeAr = a[0];
  pipeAw = a[1];
  pipeBr = b[0];
  pipeBw = b[1];
  blocksize = bytes;
  ringsize = static_cast<int64_t>(bytes) * count - RINGMARGIN;
  if (ringsize < RINGMIN) ringsize = RINGMIN;
  m->term->printf(4, "internal buffer size : %" PRId64 "\n", ringsize);
  block = static_cast<char*>(malloc(static_cast<size_t>(blocksize)));
  ring = static_cast<uint64_t>(ringsize) <= SIZE_MAX ? static_cast<char*>(malloc(static_cast<size_t>(ringsize))) : nullptr;
  if (!block || !ring) {
    m->term->printf(2, "unable to allocate the sound buffers\n");
    PlayStop();
    return 1;
  }
  // The first write event fetches data first.
  blockpos = blocksize;
  device = startaudio(pipeBr, m->term);
  if (device == kAudioDeviceUnknown) {
    PlayStop();
    return 1;
  }
  // Without the pump the IO procedure would wait on pipe B for ever; the
  // stop closes B's write end in its place.
  pumprunning = threadCreate(internaudio, this, &pump, m->term) != 0;
  if (!pumprunning) {
    PlayStop();
    return 1;
  }
  fcntl(pipeAw, F_SETFL, fcntl(pipeAw, F_GETFL) | O_NONBLOCK);
  Unxhook* hook = audiohook(m);
  watched = hook && !hook->fd_create(pipeAw, this, audioEventPlayData, UNX_WRITE);
  if (!watched) {
    m->term->printf(2, "unable to watch the sound pipe\n");
    PlayStop();
    return 1;
  }
  return 1;
}

int Audio::PlayStop() {
  if (!ring && !block && pipeAr < 0 && pipeAw < 0 && pipeBr < 0 && pipeBw < 0) return 0;
  // The order matters: the IO procedure may be waiting on pipe B, and the
  // device's stop waits for that cycle. So pipe A ends first; the pump
  // drops what it holds and closes pipe B's write end, which ends the IO
  // procedure's wait with silence; only then does the device stop.
  if (watched) {
    if (Unxhook* hook = audiohook(m)) hook->fd_delete(pipeAw);
    watched = false;
  }
  closefd(&pipeAw);
  if (pumprunning) {
    // What is still in pipe A is dropped, so that the pump reaches the end
    // of the stream without waiting for the device to take it.
    char sink[4096];
    while (read(pipeAr, sink, sizeof sink) > 0) {
    }
    pthread_join(pump, nullptr);
    pumprunning = false;
    pipeBw = -1;  // the pump has closed it
  } else {
    closefd(&pipeBw);
  }
  if (device != kAudioDeviceUnknown) {
    stopaudio(device);
    device = kAudioDeviceUnknown;
  }
  closefd(&pipeAr);
  closefd(&pipeBr);
  free(ring);
  ring = nullptr;
  free(block);
  block = nullptr;
  blocksize = 0;
  blockpos = 0;
  generation++;
  return 0;
}

int Audio::OutFillBuffer() {
  blockpos = 0;
  // The stop has freed the callback block. What is left to play is
  // silence, not the last block over and over.
  if (m->stopped) {
    silence();
    return MTLERR_ABORT;
  }
  unsigned g = generation;
  uint32_t result = NIL;
  int k = audiocbdata(m, cbblock, 0, &result);
  // A failed push or run leaves the block as it was: it goes out again.
  if (k) return k;
  // The callback may have stopped or restarted the output.
  if (g != generation || !block) return 0;
  int len = 0;
  const char* bytes = nullptr;
  if (result != NIL) {
    uint32_t s = VALTOPNT(result);
    len = static_cast<int>(STRLEN(s));
    bytes = STRSTART(s);
  }
  if (len > blocksize) len = blocksize;
  if (len) memcpy(block, bytes, static_cast<size_t>(len));
  memset(block + len, bits == 8 ? 128 : 0, static_cast<size_t>(blocksize - len));
  return 0;
}

int Audio::PlayData() {
  if (!block) return 0;
  unsigned g = generation;
  while (blockpos >= blocksize) {
    OutFillBuffer();
    if (g != generation || !block) return 0;
  }
  // One chunk per event: a refused write leaves the position.
  ssize_t k = write(pipeAw, block + blockpos, static_cast<size_t>(blocksize - blockpos));
  if (k > 0) blockpos += static_cast<int>(k);
  return 0;
}

int audioEventPlayData(int, void* user, int) {
  static_cast<Audio*>(user)->PlayData();
  return 0;
}

int nydsoundInit(void*, Memory* m, void** obj) { return nydlibnew<Audio>(m, obj); }

void nydsoundRelease(void* obj) {
  if (obj) delete static_cast<Audio*>(obj);
}
