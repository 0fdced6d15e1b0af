// MP3 stream natives: a decoder and a CBR encoder in external blocks.
#include "mp3_natives.h"

#include <cstdint>

#include "compiler.h"
#include "mp3codec.h"
#include "stdlib_native.h"
#include "stream_slice.h"
#include "terminal.h"
#include "util.h"

// The native bytes declared for a coder: the library's state as measured
// for a stereo stream at 44100 Hz, and the objects themselves.
constexpr int64_t MP3HELD = sizeof(Mp3decode) + (32 << 10);
constexpr int64_t MP3EHELD = sizeof(Mp3encode) + (512 << 10);

// The release handed to streampushobject for a decoder: it logs the pointer at terminal mask 4,
// gives back the MP3HELD bytes declared at the push, then deletes the decoder.
static void mp3Forget(Memory* m, void* obj) {
  m->term->printf(4, "Forget mp3 %d\n", static_cast<int>(reinterpret_cast<intptr_t>(obj)));
  m->external(-MP3HELD);
  delete static_cast<Mp3decode*>(obj);
}

static void mp3eForget(Memory* m, void* obj) {
  m->term->printf(4, "Forget mp3e %d\n", static_cast<int>(reinterpret_cast<intptr_t>(obj)));
  m->external(-MP3EHELD);
  delete static_cast<Mp3encode*>(obj);
}

// (bit rate, channels, input rate, output rate, quality, preset, optimisation)
static int mp3eCreate(void* context) {
  Memory* m = NATMEM(context);
  // get(0) is the last argument, so the seven are read from optimisation back to bit rate; drop(7)
  // then removes them all.
  int optimisation = VALTOINT(m->get(0));
  int preset = VALTOINT(m->get(1));
  int quality = VALTOINT(m->get(2));
  int outrate = VALTOINT(m->get(3));
  int inrate = VALTOINT(m->get(4));
  // Kept raw so that nil can be told apart from an integer.
  uint32_t channels = m->get(5);
  int bitrate = VALTOINT(m->get(6));
  m->drop(7);
  Mp3encode* e = new Mp3encode();
  // Stereo is any channel count but 1, nil included.
  if (e->begin(m, bitrate, channels == NIL ? 2 : VALTOINT(channels), inrate, outrate, quality, preset, optimisation)) {
    // LAME refused the parameters: the encoder is deleted and the answer is nil.
    delete e;
    return m->push(NIL);
  }
  int k = streampushobject(m, e, mp3eForget, MP3EHELD);
  // On MTLERR_OM the encoder is deleted here; any other answer leaves it with the pushed object,
  // whose release is mp3eForget.
  if (k == MTLERR_OM) delete e;
  return k;
}

static void mp3efeed(void* obj, const char* bytes, int n) { static_cast<Mp3encode*>(obj)->encode(bytes, n); }

static int mp3eProcess(void* context) {
  Memory* m = NATMEM(context);
  Mp3encode* e = static_cast<Mp3encode*>(streamobject(m->get(3)));
  const char* bytes;
  int n;
  uint32_t data = m->get(2);
  // Arguments are (MP3e, string, start, length) at get(3) down to get(0); with no encoder or a
  // refused slice, the four become nil.
  if (!e || streamslice(data, m->get(1), m->get(0), &bytes, &n)) return natresult(m, 4, NIL);
  // From the even byte at or below the start, length / 2 whole samples.
  int64_t start = bytes - STRSTART(VALTOPNT(data));
  // For example, a slice starting at byte 5 with 7 bytes is encoded from byte 4 for 6 bytes, that
  // is 3 samples.
  return streamrun(m, 4, e, &e->out, mp3efeed, STRSTART(VALTOPNT(data)) + (start & ~int64_t(1)), n & ~1);
}

static int mp3eDestroy(void* context) {
  Memory* m = NATMEM(context);
  uint32_t w = m->get(0);
  Mp3encode* e = static_cast<Mp3encode*>(streamobject(w));
  if (!e) return natresult(m, 1, NIL);
  // The flush adds LAME's last frames to out before the result is made from out.
  if (e->flush() < 0) m->term->printf(4, "#Mp3encode : ERROR in lame_encode_flush => ERR_BUFFER_TOO_SMALL\n");
  // The block stays on the stack while the result is made; blocks never move.
  int k = streamresult(m, 1, &e->out);
  // As in mp3eForget, the declared bytes are given back before the delete.
  streamclear(w);
  m->external(-MP3EHELD);
  delete e;
  return k;
}

static int mp3Create(void* context) {
  Memory* m = NATMEM(context);
  Mp3decode* d = new Mp3decode();
  // Takes no argument; the push and its out-of-memory case follow mp3eCreate.
  int k = streampushobject(m, d, mp3Forget, MP3HELD);
  if (k == MTLERR_OM) delete d;
  return k;
}

static void mp3feed(void* obj, const char* bytes, int n) { static_cast<Mp3decode*>(obj)->process(bytes, n); }
static Streamout* mp3out(void* obj) { return &static_cast<Mp3decode*>(obj)->out; }

// streamprocess reads the arguments and makes the result; mp3feed and mp3out give it the decoder's
// input and output.
static int mp3Process(void* context) { return streamprocess(NATMEM(context), mp3feed, mp3out); }

static int mp3Destroy(void* context) {
  Memory* m = NATMEM(context);
  uint32_t w = m->get(0);
  Mp3decode* d = static_cast<Mp3decode*>(streamobject(w));
  if (d) {
    streamclear(w);
    m->external(-MP3HELD);
    delete d;
  }
  // Answers 0 without touching the stack, so the MP3 argument itself is the result, as fun[MP3]MP3
  // says.
  return 0;
}

static int mp3Stereo(void* context) {
  Memory* m = NATMEM(context);
  Mp3decode* d = static_cast<Mp3decode*>(streamobject(m->get(0)));
  // 0 until a frame has been decoded.
  return natresult(m, 1, d ? INTTOVAL(d->channels) : NIL);
}

static int mp3Freq(void* context) {
  Memory* m = NATMEM(context);
  Mp3decode* d = static_cast<Mp3decode*>(streamobject(m->get(0)));
  // An index, not a rate: 0 before any frame, and also for 44100 Hz.
  return natresult(m, 1, d ? INTTOVAL(d->frequency) : NIL);
}

// The four tables run in parallel; each null name with a 0 value declares a type (MP3e, MP3).
static const char* const mp3name[] = {
    nullptr,   "mp3eCreate", "mp3eProcess", "mp3eDestroy", nullptr,
    "mp3Create", "mp3Process", "mp3Destroy", "mp3Stereo",  "mp3Freq",
};
static const NATIVEVAL mp3val[] = {
    0,
    NATIVEFUN(mp3eCreate),
    NATIVEFUN(mp3eProcess),
    NATIVEFUN(mp3eDestroy),
    0,
    NATIVEFUN(mp3Create),
    NATIVEFUN(mp3Process),
    NATIVEFUN(mp3Destroy),
    NATIVEFUN(mp3Stereo),
    NATIVEFUN(mp3Freq),
};
// After each type, each function's entry is its argument count.
static const int mp3code[] = {CODE_TYPE, 7, 4, 1, CODE_TYPE, 0, 4, 1, 1, 1};
static const char* const mp3type[] = {
    "MP3e", "fun[I I I I I I I]MP3e", "fun[MP3e S I I]S", "fun[MP3e]S", "MP3",
    "fun[]MP3", "fun[MP3 S I I]S",    "fun[MP3]MP3",      "fun[MP3]I",  "fun[MP3]I",
};

static_assert(sizeof mp3name / sizeof mp3name[0] == 10, "10 MP3 natives");
static_assert(sizeof mp3val / sizeof mp3val[0] == 10, "one value per name");
static_assert(sizeof mp3code / sizeof mp3code[0] == 10, "one code per name");
static_assert(sizeof mp3type / sizeof mp3type[0] == 10, "one type per name");

// Registers the ten natives with the compiler.
int nydmp3Init(void*, Memory* m, void**) {
  return m->util->compiler->addnative(10, mp3name, mp3val, mp3code, mp3type, m);
}

void nydmp3Release(void*) {}
