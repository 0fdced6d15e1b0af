// The natives of the Mac sound output: the same table as the other builds.
// Integer arguments given as nil count as 0.
#include "mac_audio_natives.h"

#include "audio_callback.h"
#include "compiler.h"
#include "mac_audio.h"
#include "memory.h"
#include "stdlib_native.h"
#include "terminal.h"
#include "util.h"

namespace {

Audio* AUDIO(void* context) { return static_cast<Audio*>(context); }

// (channels, rate, bits, buffer count, buffer bytes): always 0; a set-up
// that fails has printed why.
int sound_playstart(void* context) {
  Audio* a = AUDIO(context);
  Memory* m = a->m;
  int channels = VALTOINT(m->get(4));
  int rate = VALTOINT(m->get(3));
  int bits = VALTOINT(m->get(2));
  int count = VALTOINT(m->get(1));
  int bytes = VALTOINT(m->get(0));
  a->PlayStart(rate, channels, bytes, bits, count);
  return natresult(m, 5, INTTOVAL(0));
}

int sound_playstop(void* context) {
  Audio* a = AUDIO(context);
  return a->m->push(INTTOVAL(a->PlayStop()));
}

int sound_playcbdata(void* context) { return audiocbset(AUDIO(context)->m, AUDIO(context)->cbblock, AUDIO_CBDATA); }
int sound_playcbclose(void* context) {
  return audiocbset(AUDIO(context)->m, AUDIO(context)->cbblock, AUDIO_CBCLOSE);
}

// (first, second): the first sets the master volume, 65536 being unity;
// the second is ignored. Only the second goes: the first stays as the
// result.
int sound_playvolume(void* context) {
  Memory* m = AUDIO(context)->m;
  int first = VALTOINT(m->get(1));
  m->term->printf(4, "###volume %f\n", static_cast<double>(first));
  mastervol.store(static_cast<float>(first) / 65536.0f, std::memory_order_relaxed);
  m->drop(1);
  return 0;
}

}  // namespace

int audioaddnatives(Audio* a) {
  static const NATIVE functions[AUDIO_NATIVES] = {sound_playstart, sound_playstop, sound_playcbdata,
                                                  sound_playcbclose, sound_playvolume};
  return audioregister(a->m, functions, a);
}
