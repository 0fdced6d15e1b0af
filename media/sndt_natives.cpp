// SoundTouch stream natives: stretchers in external blocks, under two type
// names, and tempo detection of a whole string.
#include "sndt_natives.h"

#include <cstdint>

#include "compiler.h"
#include "sndtouch.h"
#include "stdlib_native.h"
#include "stream_slice.h"
#include "terminal.h"
#include "util.h"

// The native bytes declared for a stretcher: the library's state as
// measured for a stereo stream, and the object itself.
constexpr int64_t SNDTHELD = sizeof(SNDtouch) + (160 << 10);

static void sndtForget(Memory* m, void* obj) {
  m->term->printf(4, "Forget sndt %d\n", static_cast<int>(reinterpret_cast<intptr_t>(obj)));
  m->external(-SNDTHELD);
  delete static_cast<SNDtouch*>(obj);
}

// (stereo flag, tempo change, pitch in semitones, quick seek, anti-alias)
static int sndtCreate(void* context) {
  Memory* m = NATMEM(context);
  int antialias = VALTOINT(m->get(0));
  int quickseek = VALTOINT(m->get(1));
  float pitch = NATFLOAT(m->get(2));
  float tempo = NATFLOAT(m->get(3));
  uint32_t flag = m->get(4);
  m->drop(5);
  SNDtouch* s = new SNDtouch(flag != NIL && VALTOINT(flag) != 0, tempo, pitch, quickseek, antialias);
  int k = streampushobject(m, s, sndtForget, SNDTHELD);
  if (k == MTLERR_OM) delete s;
  return k;
}

// Declared with twelve arguments that mean nothing yet: all are taken, and
// no stretcher is made.
static int zupraCreate(void* context) { return natresult(NATMEM(context), 12, NIL); }

static void sndtfeed(void* obj, const char* bytes, int n) { static_cast<SNDtouch*>(obj)->process(bytes, n); }
static Streamout* sndtout(void* obj) { return &static_cast<SNDtouch*>(obj)->out; }

static int sndtProcess(void* context) { return streamprocess(NATMEM(context), sndtfeed, sndtout); }

static int sndtDestroy(void* context) {
  Memory* m = NATMEM(context);
  uint32_t w = m->get(0);
  SNDtouch* s = static_cast<SNDtouch*>(streamobject(w));
  if (!s) return natresult(m, 1, NIL);
  s->flush();
  // The block stays on the stack while the result is made; blocks never move.
  int k = streamresult(m, 1, &s->out);
  streamclear(w);
  m->external(-SNDTHELD);
  delete s;
  return k;
}

// (data, stereo flag, sample rate)
static int sndtBpm(void* context) {
  Memory* m = NATMEM(context);
  uint32_t data = m->get(2);
  uint32_t flag = m->get(1);
  int rate = VALTOINT(m->get(0));
  if (!ISVALPNT(data)) return natresult(m, 3, NIL);
  float bpm = sndtbpm(STRSTART(VALTOPNT(data)), static_cast<int>(STRLEN(VALTOPNT(data))),
                      flag != NIL && VALTOINT(flag) != 0, rate);
  if (!(bpm > 0)) return natresult(m, 3, NIL);
  return natresult(m, 3, FLOATTOVAL(bpm));
}

static int sndtTransp(void* context) {
  Memory* m = NATMEM(context);
  SNDtouch* s = static_cast<SNDtouch*>(streamobject(m->get(1)));
  if (s) s->setpitch(NATFLOAT(m->get(0)));
  m->drop(1);
  return 0;
}

static int sndtStretch(void* context) {
  Memory* m = NATMEM(context);
  SNDtouch* s = static_cast<SNDtouch*>(streamobject(m->get(1)));
  if (s) s->settempo(NATFLOAT(m->get(0)));
  m->drop(1);
  return 0;
}

static const char* const sndtname[] = {
    nullptr,        "sndtCreate",   "sndtProcess", "sndtDestroy",  "sndtBpm",      "sndtTransp",   "sndtStretch",
    nullptr,        "zupraCreate",  "zupraProcess", "zupraDestroy", "zupraTransp", "zupraStretch",
};
static const NATIVEVAL sndtval[] = {
    0,
    NATIVEFUN(sndtCreate),
    NATIVEFUN(sndtProcess),
    NATIVEFUN(sndtDestroy),
    NATIVEFUN(sndtBpm),
    NATIVEFUN(sndtTransp),
    NATIVEFUN(sndtStretch),
    0,
    NATIVEFUN(zupraCreate),
    NATIVEFUN(sndtProcess),
    NATIVEFUN(sndtDestroy),
    NATIVEFUN(sndtTransp),
    NATIVEFUN(sndtStretch),
};
static const int sndtcode[] = {CODE_TYPE, 5, 4, 1, 3, 2, 2, CODE_TYPE, 12, 4, 1, 2, 2};
static const char* const sndttype[] = {
    "SNDT",
    "fun[I F F I I]SNDT",
    "fun[SNDT S I I]S",
    "fun[SNDT]S",
    "fun[S I I]F",
    "fun[SNDT F]SNDT",
    "fun[SNDT F]SNDT",
    "ZUPRAIZER",
    "fun[I I I F F F F F I I I I]ZUPRAIZER",
    "fun[ZUPRAIZER S I I]S",
    "fun[ZUPRAIZER]S",
    "fun[ZUPRAIZER F]ZUPRAIZER",
    "fun[ZUPRAIZER F]ZUPRAIZER",
};

static_assert(sizeof sndtname / sizeof sndtname[0] == 13, "13 SoundTouch natives");
static_assert(sizeof sndtval / sizeof sndtval[0] == 13, "one value per name");
static_assert(sizeof sndtcode / sizeof sndtcode[0] == 13, "one code per name");
static_assert(sizeof sndttype / sizeof sndttype[0] == 13, "one type per name");

int nydsndtInit(void*, Memory* m, void**) {
  return m->util->compiler->addnative(13, sndtname, sndtval, sndtcode, sndttype, m);
}

void nydsndtRelease(void*) {}
