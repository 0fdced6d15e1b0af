// waveOut playback and waveIn recording: the Audio object, its two rings
// and the handlers of the devices' messages.
#include "win_audio.h"

#include <cstdlib>
#include <cstring>

#include "memory.h"
#include "terminal.h"
#include "win_audio_natives.h"
#include "winhook.h"
#include "winutil.h"

namespace {

Winhook* audiohook(Memory* m) { return m && m->winutil ? m->winutil->getwinhook() : nullptr; }
HWND audiowindow(Memory* m) {
  Winhook* hook = audiohook(m);
  return hook ? reinterpret_cast<HWND>(hook->gethwnd()) : nullptr;
}
// The window of a device about to open: without it the device's buffers
// would never come back, and it is not opened.
HWND audiowindow(Memory* m, const char* what) {
  Winhook* hook = audiohook(m);
  return hook ? reinterpret_cast<HWND>(hook->target("Sound", what)) : nullptr;
}
void audiobusy(Memory* m, int change) {
  Winhook* hook = audiohook(m);
  if (!hook) return;
  hook->busy += change;
  if (hook->busy < 0) hook->busy = 0;
}

// Frees what a buffer holds; a buffer half made holds some of it.
void freebuffer(Wavebuffer* b) {
  if (b->data) GlobalUnlock(b->datamem);
  if (b->datamem) GlobalFree(b->datamem);
  if (b->head) GlobalUnlock(b->headmem);
  if (b->headmem) GlobalFree(b->headmem);
  memset(b, 0, sizeof *b);
}

// Allocates and locks a buffer's data, then its header, and fills the
// header: 0 when out of memory.
int makebuffer(Wavebuffer* b, const WAVEFORMATEX& f, int bytes, int index, HWND window, DWORD loops) {
  b->rate = static_cast<uint16_t>(f.nSamplesPerSec);
  b->channels = static_cast<uint8_t>(f.nChannels);
  b->bytes = bytes;
  b->bits = static_cast<uint8_t>(f.wBitsPerSample);
  b->window = window;
  b->datamem = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, static_cast<SIZE_T>(bytes));
  if (b->datamem) b->data = static_cast<char*>(GlobalLock(b->datamem));
  if (!b->data) return 0;
  b->headmem = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, sizeof(WAVEHDR));
  if (b->headmem) b->head = static_cast<WAVEHDR*>(GlobalLock(b->headmem));
  if (!b->head) return 0;
  memset(b->head, 0, sizeof(WAVEHDR));
  b->head->lpData = b->data;
  b->head->dwBufferLength = static_cast<DWORD>(bytes);
  b->head->dwUser = static_cast<DWORD_PTR>(index);
  b->head->dwFlags = 0;
  b->head->dwLoops = loops;
  return 1;
}

// A new ring of count empty buffers in place of the old one, or null.
Wavebuffer* newring(Wavebuffer** ring, int count) {
  free(*ring);
  *ring = static_cast<Wavebuffer*>(calloc(static_cast<size_t>(count), sizeof(Wavebuffer)));
  return *ring;
}

}  // namespace

unsigned audioformat(WAVEFORMATEX* f, int rate, int channels, int samplebits) {
  memset(f, 0, sizeof *f);
  int bits = samplebits > 8 ? 16 : 8;
  // Products in 64 bits: what does not fit the format's fields is a format
  // no device takes.
  int64_t align = static_cast<int64_t>(channels) * bits / 8;
  int64_t perSecond = static_cast<int64_t>(rate) * align;
  if (rate < 1 || channels < 1 || channels > 0xFFFF || align > 0xFFFF || perSecond > 0xFFFFFFFFLL)
    return WAVERR_BADFORMAT;
  f->wFormatTag = WAVE_FORMAT_PCM;
  f->nChannels = static_cast<WORD>(channels);
  f->nSamplesPerSec = static_cast<DWORD>(rate);
  f->wBitsPerSample = static_cast<WORD>(bits);
  f->nBlockAlign = static_cast<WORD>(align);
  f->nAvgBytesPerSec = static_cast<DWORD>(perSecond);
  return 0;
}

const char* audioinerror(unsigned code) {
  switch (code) {
    case MMSYSERR_BADDEVICEID:
      return "Bad device ID\n";
    case MMSYSERR_ALLOCATED:
      return "Device allready allocated\n";
    case MMSYSERR_NODRIVER:
      return "No driver\n";
    case MMSYSERR_NOMEM:
      return "No memory\n";
    case WAVERR_BADFORMAT:
      return "Bad Format\n";
    default:
      return nullptr;
  }
}

Audio::~Audio() {
  shutdown();
  free(playbuffers);
  free(recbuffers);
}

int Audio::init(Memory* mem) {
  m = mem;
  playcount = playout = playstopping = playing = 0;
  reccount = recout = recstopping = recording = 0;
  cbblock = audiocbmake(m);
  if (!cbblock) return -1;
  // The natives first: a failed init leaves no handler on a deleted Audio.
  int k = audioaddnatives(this);
  if (k) return k;
  if (Winhook* hook = audiohook(m)) {
    hook->msg_create(this, MM_WOM_DONE, audioEventPlayData);
    hook->msg_create(this, MM_WOM_CLOSE, audioEventPlayClose);
    hook->msg_create(this, MM_WIM_DATA, audioEventRecData);
  }
  return 0;
}

int Audio::findbuffer(const Wavebuffer* ring, int count, intptr_t head) {
  if (!ring || !head) return -1;
  for (int i = 0; i < count; i++)
    if (reinterpret_cast<intptr_t>(ring[i].head) == head) return i;
  return -1;
}

int Audio::PlayStart(int rate, int channels, int bytes, int samplebits, int count) {
  if (playing) return 0;
  // A ring needs one buffer of one byte at least.
  if (count < 1 || bytes < 1) return 0;
  WAVEFORMATEX f;
  if (audioformat(&f, rate, channels, samplebits)) return 0;
  HWND window = audiowindow(m, "playback");
  if (!window) return 0;
  HWAVEOUT h = nullptr;
  if (waveOutOpen(&h, WAVE_MAPPER, &f, reinterpret_cast<DWORD_PTR>(window), 0, CALLBACK_WINDOW) != MMSYSERR_NOERROR)
    return 0;
  out = h;
  // Until its close message comes back.
  audiobusy(m, 1);
  waveOutSetVolume(out, static_cast<DWORD>(static_cast<uint32_t>(volume)));
  playout = 0;
  bool ok = newring(&playbuffers, count) != nullptr;
  playcount = ok ? count : 0;
  char silence = f.wBitsPerSample == 8 ? '\x80' : 0;
  for (int i = 0; ok && i < count; i++) {
    Wavebuffer* b = &playbuffers[i];
    ok = makebuffer(b, f, bytes, i, window, 1) &&
         waveOutPrepareHeader(out, b->head, sizeof(WAVEHDR)) == MMSYSERR_NOERROR;
    if (ok) memset(b->data, silence, static_cast<size_t>(bytes));
  }
  for (int i = 0; ok && i < count; i++) {
    ok = waveOutWrite(out, playbuffers[i].head, sizeof(WAVEHDR)) == MMSYSERR_NOERROR;
    if (ok) playout++;
  }
  if (!ok) {
    if (playout) waveOutReset(out);
    WaveOutFreeAll();
    waveOutClose(out);
    out = nullptr;
    return 0;
  }
  playstopping = 0;
  playing = 1;
  return 1;
}

int Audio::RecStart(int rate, int channels, int bytes, int samplebits, int count) {
  if (recording) return 0;
  if (count < 1 || bytes < 1) return 0;
  HWND window = audiowindow(m, "recording");
  if (!window) return 0;
  if (!newring(&recbuffers, count)) return 0;
  reccount = count;
  WAVEFORMATEX f;
  HWAVEIN h = nullptr;
  unsigned k = audioformat(&f, rate, channels, samplebits);
  if (!k) k = waveInOpen(&h, WAVE_MAPPER, &f, reinterpret_cast<DWORD_PTR>(window), 0, CALLBACK_WINDOW);
  if (k != MMSYSERR_NOERROR) {
    if (const char* why = audioinerror(k)) m->term->printf(1, "%s", why);
    return 0;
  }
  in = h;
  audiobusy(m, 1);
  recout = 0;
  bool ok = true;
  for (int i = 0; ok && i < count; i++) {
    Wavebuffer* b = &recbuffers[i];
    ok = makebuffer(b, f, bytes, i, window, 0);
    // The record callback gets the whole buffer, also what the driver did
    // not fill; GlobalAlloc does not clear it.
    if (ok) memset(b->data, 0, static_cast<size_t>(bytes));
    ok = ok && waveInPrepareHeader(in, b->head, sizeof(WAVEHDR)) == MMSYSERR_NOERROR;
  }
  for (int i = 0; ok && i < count; i++) {
    ok = waveInAddBuffer(in, recbuffers[i].head, sizeof(WAVEHDR)) == MMSYSERR_NOERROR;
    if (ok) recout++;
  }
  ok = ok && waveInStart(in) == MMSYSERR_NOERROR;
  if (!ok) {
    if (recout) waveInReset(in);
    WaveInFreeAll();
    waveInClose(in);
    in = nullptr;
    audiobusy(m, -1);
    return 0;
  }
  recstopping = 0;
  recording = 1;
  return 1;
}

int Audio::PlayStop() {
  playstopping = 1;
  return 0;
}

int Audio::RecStop() {
  recstopping = 1;
  return 0;
}

void Audio::PlayVolume(int first, int second) {
  // In unsigned 32 bits: a signed shift overflows from 32768 on.
  uint32_t packed = (static_cast<uint32_t>(first) << 16) + (static_cast<uint32_t>(second) & 0xFFFFu);
  volume = static_cast<int>(packed);
  // The device takes the low word for its left channel, the high word for
  // its right.
  if (playing && out) waveOutSetVolume(out, static_cast<DWORD>(packed));
}

void Audio::WaveOutFreeAll() {
  if (!playbuffers) return;
  for (int i = 0; i < playcount; i++) {
    Wavebuffer* b = &playbuffers[i];
    if (b->head && out) waveOutUnprepareHeader(out, b->head, sizeof(WAVEHDR));
    freebuffer(b);
  }
  memset(playbuffers, 0, static_cast<size_t>(playcount) * sizeof(Wavebuffer));
  playing = 0;
  playout = 0;
}

void Audio::WaveInFreeAll() {
  if (!recbuffers) return;
  for (int i = 0; i < reccount; i++) {
    Wavebuffer* b = &recbuffers[i];
    if (b->head && in) waveInUnprepareHeader(in, b->head, sizeof(WAVEHDR));
    freebuffer(b);
  }
  memset(recbuffers, 0, static_cast<size_t>(reccount) * sizeof(Wavebuffer));
  recording = 0;
  recout = 0;
}

int Audio::OutFillBuffer(int index) {
  // The stop has freed the callback block.
  if (m->stopped) return MTLERR_ABORT;
  if (!playbuffers || index >= playcount || !playbuffers[index].data) return 0;
  uint32_t result = NIL;
  int k = audiocbdata(m, cbblock, index, &result);
  // A failed push or run leaves the buffer as it was.
  if (k) return k;
  // A buffer whose data has gone meanwhile is skipped.
  if (!playbuffers || index >= playcount || !playbuffers[index].data) return 0;
  Wavebuffer* b = &playbuffers[index];
  audiocbcopy(result, b->data, b->bytes, b->bits == 8 ? '\x80' : 0);
  return 0;
}

int Audio::InReadBuffer(int index) {
  if (m->stopped) return MTLERR_ABORT;
  if (!recbuffers || index >= reccount || !recbuffers[index].data) return 0;
  Wavebuffer* b = &recbuffers[index];
  return audiocbrecord(m, cbblock, b->data, b->bytes, index);
}

int Audio::PlayData(int index) {
  playout--;
  if (!playstopping) {
    OutFillBuffer(index);
    if (!out || !playbuffers || !playbuffers[index].head) return 0;
    if (waveOutWrite(out, playbuffers[index].head, sizeof(WAVEHDR)) == MMSYSERR_NOERROR) {
      playout++;
      return 0;
    }
    // Playback ends.
    waveOutReset(out);
    WaveOutFreeAll();
    waveOutClose(out);
    out = nullptr;
  } else if (playout <= 0) {
    WaveOutFreeAll();
    playstopping = 0;
    // The device answers with its close message.
    waveOutClose(out);
    out = nullptr;
  }
  return 0;
}

int Audio::RecData(int index) {
  recout--;
  if (!recstopping) {
    InReadBuffer(index);
    if (!in || !recbuffers || !recbuffers[index].head) return 0;
    if (waveInAddBuffer(in, recbuffers[index].head, sizeof(WAVEHDR)) == MMSYSERR_NOERROR) {
      recout++;
      return 0;
    }
    waveInReset(in);
  } else if (recout > 0) {
    return 0;
  }
  WaveInFreeAll();
  recstopping = 0;
  waveInClose(in);
  in = nullptr;
  audiobusy(m, -1);
  return 0;
}

void Audio::shutdown() {
  if (out) {
    waveOutReset(out);
    WaveOutFreeAll();
    waveOutClose(out);
    out = nullptr;
  }
  if (in) {
    waveInReset(in);
    WaveInFreeAll();
    waveInClose(in);
    in = nullptr;
  }
  // What the devices posted on the way out would find no ring, or no
  // Audio at all.
  if (HWND window = audiowindow(m)) {
    MSG msg;
    while (PeekMessageA(&msg, window, MM_WOM_OPEN, MM_WIM_DATA, PM_REMOVE)) {
    }
  }
  playing = recording = 0;
}

int audioEventPlayData(void* obj, int, uintptr_t wparam, intptr_t lparam) {
  Audio* a = static_cast<Audio*>(obj);
  if (!a->out || wparam != reinterpret_cast<uintptr_t>(a->out)) return 0;
  int i = Audio::findbuffer(a->playbuffers, a->playcount, lparam);
  if (i >= 0) a->PlayData(i);
  return 0;
}

int audioEventPlayClose(void* obj, int, uintptr_t, intptr_t) {
  Audio* a = static_cast<Audio*>(obj);
  audiobusy(a->m, -1);
  if (!a->m->stopped) audiocbclose(a->m, a->cbblock);
  return 0;
}

int audioEventRecData(void* obj, int, uintptr_t wparam, intptr_t lparam) {
  Audio* a = static_cast<Audio*>(obj);
  if (!a->in || wparam != reinterpret_cast<uintptr_t>(a->in)) return 0;
  int i = Audio::findbuffer(a->recbuffers, a->reccount, lparam);
  if (i >= 0) a->RecData(i);
  return 0;
}

int nydsoundInit(void*, Memory* m, void** obj) { return nydlibnew<Audio>(m, obj); }

void nydsoundRelease(void* obj) {
  if (obj) delete static_cast<Audio*>(obj);
}
