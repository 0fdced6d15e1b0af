// Sound output on the OSS device: the Audio object, its ring of buffers and
// the write loop driven by the event loop.
#include "unx_audio.h"

#include <cstdlib>
#include <cstring>

#include "interpreter.h"
#include "memory.h"
#include "terminal.h"
#include "unx_audio_natives.h"
#include "unx_hook.h"
#include "util.h"
#include "winutil.h"

static Unxhook* audiohook(Memory* m) { return m && m->winutil ? m->winutil->getunxhook() : nullptr; }

Audio::~Audio() { PlayStop(); }

int Audio::init(Memory* mem) {
  m = mem;
  cbblock = audiocbmake(m);
  if (!cbblock) return -1;
  return audioaddnatives(this);
}

void Audio::silence(int i) { memset(buffers[i], bits == 8 ? 128 : 0, static_cast<size_t>(buffersize)); }

int Audio::PlayStart(int rate, int channels, int bytes, int samplebits, int count) {
  if (fd != 0) return 0;
  // A ring needs one buffer of one byte at least; anything less is refused
  // before the device is touched.
  if (count < 1 || bytes < 1) return 0;
  Terminal* term = m->term;
  bits = samplebits > 8 ? 16 : 8;
  int stereo = channels > 1 ? 1 : 0;

  fd = device.open(device.path);
  if (fd < 0) {
    fd = -1;
    term->printf(4, "unable to open %s\n", device.path);
    return 0;
  }
  int value = 0;
  if (device.control(fd, AUDIODEV_RESET, &value) < 0) {
    term->printf(4, "Unable to reset OSS driver.  Possibly accessing an invalid file/device");
    return 0;
  }
  value = bits;
  term->printf(4, "expected format=%d\n", bits);
  if (device.control(fd, AUDIODEV_SETFMT, &value) < 0) {
    term->printf(4, "Unable to set format");
    return 0;
  }
  term->printf(4, "accepted format=%d\n", value);
  value = stereo;
  term->printf(4, "expected stereo=%d\n", stereo);
  if (device.control(fd, AUDIODEV_STEREO, &value) < 0) {
    term->printf(4, "Unable to set mono");
    return 0;
  }
  term->printf(4, "accepted stereo=%d\n", value);
  value = rate;
  if (device.control(fd, AUDIODEV_SPEED, &value) < 0) {
    term->printf(4, "Unable to set speed");
    return 0;
  }
  term->printf(4, "speed=%d\n", value);
  value = 1;
  device.control(fd, AUDIODEV_NONBLOCK, &value);

  // The ring before the watch: without memory for it the output stays
  // claimed, with nothing watched.
  char** ring = static_cast<char**>(calloc(static_cast<size_t>(count), sizeof(char*)));
  if (!ring) return 0;
  for (int i = 0; i < count; i++) {
    ring[i] = static_cast<char*>(malloc(static_cast<size_t>(bytes)));
    if (!ring[i]) {
      for (int j = 0; j < i; j++) free(ring[j]);
      free(ring);
      return 0;
    }
  }
  buffers = ring;
  nbuffers = count;
  buffersize = bytes;
  for (int i = 0; i < count; i++) silence(i);
  if (Unxhook* hook = audiohook(m)) hook->fd_create(fd, this, audioEventPlayData, UNX_WRITE);
  index = 0;
  offset = 0;
  return 1;
}

void Audio::WaveOutFreeAll() {
  if (!buffers) return;
  for (int i = 0; i < nbuffers; i++) free(buffers[i]);
  free(buffers);
  buffers = nullptr;
  nbuffers = 0;
  ringgeneration++;
}

int Audio::PlayStop() {
  WaveOutFreeAll();
  if (fd != 0) {
    if (Unxhook* hook = audiohook(m)) hook->fd_delete(fd);
    if (fd > 0) device.close(fd);
    fd = 0;
  }
  return 0;
}

void Audio::PlayVolume(int first, int second) {
  volume = static_cast<int>((static_cast<uint32_t>(first) << 16) + (static_cast<uint32_t>(second) & 0xFFFFu));
}

int Audio::OutFillBuffer(int i) {
  // The stop has freed the callback block. What is left to play is silence,
  // not the last contents of the ring over and over.
  if (m->stopped) {
    silence(i);
    return MTLERR_ABORT;
  }
  unsigned generation = ringgeneration;
  uint32_t result = NIL;
  int k = audiocbdata(m, cbblock, i, &result);
  // A failed push or run leaves the buffer as it was.
  if (k) return k;
  // The callback may have stopped or restarted the output: the buffer it
  // was asked for is then gone.
  if (generation != ringgeneration || !buffers || i >= nbuffers) return 0;
  audiocbcopy(result, buffers[i], buffersize, bits == 8 ? '\x80' : 0);
  return 0;
}

int Audio::PlayData() {
  if (!buffers) return 0;
  unsigned generation = ringgeneration;
  // One turn of the ring at most per event: a device that never refuses
  // data must not keep the event loop here for ever.
  for (int turn = 0; turn < nbuffers; turn++) {
    int n = buffersize - offset;
    int k = device.write(fd, buffers[index] + offset, n);
    if (k < n) {
      if (k > 0) offset += k;
      return 0;
    }
    int done = index;
    index++;
    OutFillBuffer(done);
    if (fd == 0 || generation != ringgeneration) return 0;
    if (index >= nbuffers) index = 0;
    offset = 0;
  }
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
