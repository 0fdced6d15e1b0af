// The natives of waveOut playback and waveIn recording. Integer arguments
// given as nil count as 0.
#include "win_audio_natives.h"

#include "audio_callback.h"
#include "memory.h"
#include "stdlib_native.h"
#include "win_audio.h"

namespace {

Audio* AUDIO(void* context) { return static_cast<Audio*>(context); }

// (channels, rate, bits, buffer count, buffer bytes) to a start of
// (rate, channels, buffer bytes, bits, buffer count): 0 when it started,
// nil when not.
int startwith(Audio* a, int (Audio::*start)(int, int, int, int, int)) {
  Memory* m = a->m;
  int channels = VALTOINT(m->get(4));
  int rate = VALTOINT(m->get(3));
  int bits = VALTOINT(m->get(2));
  int count = VALTOINT(m->get(1));
  int bytes = VALTOINT(m->get(0));
  int started = (a->*start)(rate, channels, bytes, bits, count);
  return natresult(m, 5, started ? INTTOVAL(0) : NIL);
}

int sound_playstart(void* context) { return startwith(AUDIO(context), &Audio::PlayStart); }
int sound_recstart(void* context) { return startwith(AUDIO(context), &Audio::RecStart); }

int sound_playstop(void* context) {
  Audio* a = AUDIO(context);
  return a->m->push(INTTOVAL(a->PlayStop()));
}

int sound_recstop(void* context) {
  Audio* a = AUDIO(context);
  return a->m->push(INTTOVAL(a->RecStop()));
}

int setcallback(Audio* a, int slot) { return audiocbset(a->m, a->cbblock, slot); }

int sound_playcbdata(void* context) { return setcallback(AUDIO(context), AUDIO_CBDATA); }
int sound_playcbclose(void* context) { return setcallback(AUDIO(context), AUDIO_CBCLOSE); }
int sound_reccbdata(void* context) { return setcallback(AUDIO(context), AUDIO_CBRECORD); }

// Only the second argument goes: the first stays as the result.
int sound_playvolume(void* context) {
  Audio* a = AUDIO(context);
  Memory* m = a->m;
  a->PlayVolume(VALTOINT(m->get(1)), VALTOINT(m->get(0)));
  m->drop(1);
  return 0;
}

}  // namespace

int audioaddnatives(Audio* a) {
  static const NATIVE functions[AUDIO_RECNATIVES] = {sound_playstart, sound_playstop, sound_playcbdata,
                                                     sound_playcbclose, sound_reccbdata, sound_recstart,
                                                     sound_recstop, sound_playvolume};
  return audioregisterrec(a->m, functions, a);
}
