// ADPCM stream natives: the "ADPs" encoder and decoder as external blocks.
#include "adp_natives.h"

#include <cstdint>

#include "adpcm.h"
#include "compiler.h"
#include "stdlib_native.h"
#include "stream_slice.h"
#include "terminal.h"
#include "util.h"

// The native bytes declared for a coder (its output buffer is emptied into
// a string at every call).
constexpr int64_t ADPEHELD = sizeof(ADPencode);
// Passed with each coder to streampushobject and taken back with m->external(-ADPEHELD) or
// m->external(-ADPHELD) when the coder is freed, so the count added and the count removed stay
// equal.
constexpr int64_t ADPHELD = sizeof(ADPdecode);

// The release function handed to streampushobject with an encoder: it gives back the counted bytes
// and deletes the encoder.
static void adpeForget(Memory* m, void* obj) {
  m->term->printf(4, "Forget adpe %d\n", static_cast<int>(reinterpret_cast<intptr_t>(obj)));
  m->external(-ADPEHELD);
  delete static_cast<ADPencode*>(obj);
}

static void adpForget(Memory* m, void* obj) {
  m->term->printf(4, "Forget adp %d\n", static_cast<int>(reinterpret_cast<intptr_t>(obj)));
  m->external(-ADPHELD);
  delete static_cast<ADPdecode*>(obj);
}

static int adpeCreate(void* context) {
  Memory* m = NATMEM(context);
  uint32_t flag = m->pull();
  // A nil or zero flag makes a mono encoder; any other integer makes a stereo one.
  ADPencode* e = new ADPencode(flag != NIL && VALTOINT(flag) != 0 ? 2 : 1);
  int k = streampushobject(m, e, adpeForget, ADPEHELD);
  // Only on out of memory is the encoder deleted here.
  if (k == MTLERR_OM) delete e;
  return k;
}

// These adapters let the shared streamprocess feed bytes to either coder and read its output
// buffer.
static void adpefeed(void* obj, const char* bytes, int n) { static_cast<ADPencode*>(obj)->process(bytes, n); }
static Streamout* adpeout(void* obj) { return &static_cast<ADPencode*>(obj)->out; }
static void adpfeed(void* obj, const char* bytes, int n) { static_cast<ADPdecode*>(obj)->process(bytes, n); }
static Streamout* adpout(void* obj) { return &static_cast<ADPdecode*>(obj)->out; }

static int adpeProcess(void* context) { return streamprocess(NATMEM(context), adpefeed, adpeout); }

static int adpeDestroy(void* context) {
  Memory* m = NATMEM(context);
  uint32_t w = m->get(0);
  ADPencode* e = static_cast<ADPencode*>(streamobject(w));
  if (!e) return natresult(m, 1, NIL);
  // The null call pads and encodes a partial last frame, so that it reaches the result string.
  e->process(nullptr, 0);
  // The block stays on the stack while the result is made, and is cleared
  // right after; blocks never move.
  int k = streamresult(m, 1, &e->out);
  streamclear(w);
  m->external(-ADPEHELD);
  delete e;
  return k;
}

static int adpCreate(void* context) {
  Memory* m = NATMEM(context);
  // The single integer argument (type fun[I]ADP) is ignored and dropped, so the pushed decoder
  // takes its place.
  m->drop(1);
  ADPdecode* d = new ADPdecode();
  int k = streampushobject(m, d, adpForget, ADPHELD);
  if (k == MTLERR_OM) delete d;
  return k;
}

static int adpProcess(void* context) { return streamprocess(NATMEM(context), adpfeed, adpout); }

// The type is fun[ADP]ADP, so the block stays on the stack as the result; only the decoder is
// freed. A block already cleared is left as it is.
static int adpDestroy(void* context) {
  Memory* m = NATMEM(context);
  uint32_t w = m->get(0);
  ADPdecode* d = static_cast<ADPdecode*>(streamobject(w));
  if (d) {
    streamclear(w);
    m->external(-ADPHELD);
    delete d;
  }
  return 0;
}

// Four parallel tables: entries 0 and 4 declare the types ADPe and ADP, with no name or value.
static const char* const adpname[] = {
    nullptr, "adpeCreate", "adpeProcess", "adpeDestroy", nullptr, "adpCreate", "adpProcess", "adpDestroy",
};
static const NATIVEVAL adpval[] = {
    0,
    NATIVEFUN(adpeCreate),
    NATIVEFUN(adpeProcess),
    NATIVEFUN(adpeDestroy),
    0,
    NATIVEFUN(adpCreate),
    NATIVEFUN(adpProcess),
    NATIVEFUN(adpDestroy),
};
// For the functions the code is the argument count: 1 for create, 4 for process, 1 for destroy.
static const int adpcode[] = {CODE_TYPE, 1, 4, 1, CODE_TYPE, 1, 4, 1};
static const char* const adptype[] = {
    "ADPe", "fun[I]ADPe", "fun[ADPe S I I]S", "fun[ADPe]S", "ADP", "fun[I]ADP", "fun[ADP S I I]S", "fun[ADP]ADP",
};

// These keep the count of 8 passed to addnative in step with every table.
static_assert(sizeof adpname / sizeof adpname[0] == 8, "8 ADPCM natives");
static_assert(sizeof adpval / sizeof adpval[0] == 8, "one value per name");
static_assert(sizeof adpcode / sizeof adpcode[0] == 8, "one code per name");
static_assert(sizeof adptype / sizeof adptype[0] == 8, "one type per name");

int nydadpInit(void*, Memory* m, void**) {
  return m->util->compiler->addnative(8, adpname, adpval, adpcode, adptype, m);
}

// Init stores no object, so there is nothing to release.
void nydadpRelease(void*) {}
