// Ogg Vorbis stream natives: a decoder over a whole stream and an encoder
// fed in pieces, both in external blocks.
#include "ogg_natives.h"

#include <cstdint>

#include "compiler.h"
#include "oggcodec.h"
#include "stdlib_native.h"
#include "stream_slice.h"
#include "terminal.h"
#include "util.h"

// The native bytes declared for a coder: the library's state as measured
// for a stereo stream at 44100 Hz (the decoder holds one link's), the
// decoder's copy of the stream, its table of links and the frames it kept,
// and the objects themselves.
constexpr int64_t OGG_DECODER_STATE = 160 << 10;
constexpr int64_t OGG_ENCODER_STATE = 512 << 10;

static int64_t oggHeld(const Oggsrc* s) {
  return static_cast<int64_t>(sizeof(Oggsrc) + sizeof(OggVorbis_File) + sizeof(Ogglink) * static_cast<size_t>(s->count)) +
         s->length + s->pcm.getcapacity() + OGG_DECODER_STATE;
}
constexpr int64_t OGGEHELD = sizeof(Oggencode) + OGG_ENCODER_STATE;

static void oggForget(Memory* m, void* obj) {
  m->term->printf(4, "Forget ogg %d\n", static_cast<int>(reinterpret_cast<intptr_t>(obj)));
  m->external(-oggHeld(static_cast<Oggsrc*>(obj)));
  delete static_cast<Oggsrc*>(obj);
}

static void oggeForget(Memory* m, void* obj) {
  m->term->printf(4, "Forget ogge %d\n", static_cast<int>(reinterpret_cast<intptr_t>(obj)));
  m->external(-OGGEHELD);
  delete static_cast<Oggencode*>(obj);
}

// [decoder, channels, rate, total]; the last three are -1 when the stream
// cannot be opened.
static int oggCreate(void* context) {
  Memory* m = NATMEM(context);
  uint32_t data = m->get(0);
  if (!ISVALPNT(data)) return 0;
  Oggsrc* s = new Oggsrc(STRSTART(VALTOPNT(data)), static_cast<int>(STRLEN(VALTOPNT(data))));
  if (s->failed()) {
    // Dropped decoders may still hold the memory of their copies: they are
    // collected before one more try (the data stays on the stack).
    delete s;
    m->reclaim();
    s = new Oggsrc(STRSTART(VALTOPNT(data)), static_cast<int>(STRLEN(VALTOPNT(data))));
  }
  if (!s->opened()) m->term->printf(4, "##Ogg : could not initiate Ogg context\n");
  int k = streampushobject(m, s, oggForget, oggHeld(s));
  if (k) {
    if (k == MTLERR_OM) delete s;
    return k;
  }
  if ((k = m->push(INTTOVAL(s->channels))) || (k = m->push(INTTOVAL(s->rate))) ||
      (k = m->push(INTTOVAL(s->total))) || (k = m->deftab(4)))
    return k;
  return natresult(m, 2, m->get(0));
}

// The PCM is decoded into the result itself, made as long as the read may
// give (the frames counted bound it) and cut in place to what came (fewer
// at a hole). The end of the stream gives "", not nil.
static int oggRead(void* context) {
  Memory* m = NATMEM(context);
  Oggsrc* s = static_cast<Oggsrc*>(streamobject(m->get(1)));
  if (!s || !s->opened()) return natresult(m, 2, NIL);
  uint32_t count = m->get(0);
  int64_t frames = count == NIL ? 0 : VALTOINT(count);
  int64_t room = s->readable(frames);
  int k = room > MAX_LENGTH ? MTLERR_LENGTH : m->pushnosrc(static_cast<int>(room));
  if (k) {
    natresult(m, 2, NIL);
    return k;
  }
  int64_t got = room ? s->read(frames, STRSTART(VALTOPNT(m->get(0)))) : 0;
  if (got < room) m->cutstring(VALTOPNT(m->get(0)), static_cast<int>(got));
  return natresult(m, 3, m->get(0));
}

static int oggDestroy(void* context) {
  Memory* m = NATMEM(context);
  uint32_t w = m->get(0);
  Oggsrc* s = static_cast<Oggsrc*>(streamobject(w));
  if (s) {
    streamclear(w);
    m->external(-oggHeld(s));
    delete s;
  }
  return natresult(m, 1, NIL);
}

static int oggeCreate(void* context) {
  Memory* m = NATMEM(context);
  int quality = VALTOINT(m->pull());
  int rate = VALTOINT(m->pull());
  uint32_t flag = m->pull();
  Oggencode* e = new Oggencode();
  if (e->begin(flag != NIL && VALTOINT(flag) != 0, rate, quality)) {
    delete e;
    return m->push(NIL);
  }
  int k = streampushobject(m, e, oggeForget, OGGEHELD);
  if (k == MTLERR_OM) delete e;
  return k;
}

static void oggefeed(void* obj, const char* bytes, int n) { static_cast<Oggencode*>(obj)->encode(bytes, n); }
static Streamout* oggeout(void* obj) { return &static_cast<Oggencode*>(obj)->out; }

static int oggeProcess(void* context) { return streamprocess(NATMEM(context), oggefeed, oggeout); }

static int oggeDestroy(void* context) {
  Memory* m = NATMEM(context);
  uint32_t w = m->get(0);
  Oggencode* e = static_cast<Oggencode*>(streamobject(w));
  if (!e) return natresult(m, 1, NIL);
  e->encode(nullptr, 0);
  // The block stays on the stack while the result is made; blocks never move.
  int k = streamresult(m, 1, &e->out);
  streamclear(w);
  m->external(-OGGEHELD);
  delete e;
  return k;
}

static const char* const oggname[] = {
    nullptr, "oggCreate", "oggRead", "oggDestroy", nullptr, "oggeCreate", "oggeProcess", "oggeDestroy",
};
static const NATIVEVAL oggval[] = {
    0,
    NATIVEFUN(oggCreate),
    NATIVEFUN(oggRead),
    NATIVEFUN(oggDestroy),
    0,
    NATIVEFUN(oggeCreate),
    NATIVEFUN(oggeProcess),
    NATIVEFUN(oggeDestroy),
};
static const int oggcode[] = {CODE_TYPE, 1, 2, 1, CODE_TYPE, 3, 4, 1};
static const char* const oggtype[] = {
    "Ogg", "fun[S][Ogg I I I]", "fun[Ogg I]S", "fun[Ogg]Ogg", "Ogge", "fun[I I I]Ogge", "fun[Ogge S I I]S", "fun[Ogge]S",
};

static_assert(sizeof oggname / sizeof oggname[0] == 8, "8 Ogg natives");
static_assert(sizeof oggval / sizeof oggval[0] == 8, "one value per name");
static_assert(sizeof oggcode / sizeof oggcode[0] == 8, "one code per name");
static_assert(sizeof oggtype / sizeof oggtype[0] == 8, "one type per name");

int nydoggInit(void*, Memory* m, void**) {
  return m->util->compiler->addnative(8, oggname, oggval, oggcode, oggtype, m);
}

void nydoggRelease(void*) {}
