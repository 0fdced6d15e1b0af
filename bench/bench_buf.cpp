// Sound buffer benchmarks over one minute of 44.1 kHz stereo: mixing 16-bit
// samples into the 32-bit accumulator with volume ramps, mixing it back to
// 16 bits, and running the dynamics compressor (windows of 256 frames) over
// it. Each native is called once per minute, as a program would per buffer.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "compiler.h"
#include "funrecord.h"
#include "memory.h"
#include "terminal.h"
#include "util.h"

namespace {

constexpr int FRAMES = 44100 * 60;

struct Machine {
  Terminal term{0};
  Memory* m;
  Machine() {
    term.setmask(0);
    m = new Memory(&term, nullptr);
    m->start();
  }
  ~Machine() {
    m->stop();
    delete m;
  }
  // Pushes the arguments and calls the native; its result stays on top.
  void call(const char* name, std::initializer_list<uint32_t> args) {
    Compiler* c = m->util->compiler;
    uint32_t ref = c->searchref(VALTOPNT(c->getsystempackage()), name);
    uint32_t rec = VALTOPNT(TABGET(ref, REF_VAL));
    NATIVE fn = reinterpret_cast<NATIVE>(PNTBLOCKGET(VALTOPNT(TABGET(rec, FUN_BC))));
    for (uint32_t a : args) m->push(a);
    fn(m->getcontext(VALTOINT(TABGET(rec, FUN_GLOBALS))));
  }
  // A new zero buffer of n bytes, left on the stack.
  uint32_t buffer(int n) {
    call("bufNew", {INTTOVAL(n)});
    return m->get(0);
  }
};

uint32_t floatword(float f) { return FLOATTOVAL(f); }

// A minute of a 440 Hz tone at half scale, 16-bit stereo.
uint32_t tone(Machine& x) {
  uint32_t b = x.buffer(FRAMES * 4);
  int16_t* s = reinterpret_cast<int16_t*>(STRSTART(VALTOPNT(b)));
  for (int i = 0; i < FRAMES; i++) s[2 * i] = s[2 * i + 1] = static_cast<int16_t>(16000 * std::sin(i * 0.0627));
  return b;
}

void BM_MixStereo16to32(benchmark::State& state) {
  Machine x;
  uint32_t src = tone(x), acc = x.buffer(FRAMES * 8);
  for (auto _ : state) {
    x.call("bufMixStereo16to32", {acc, INTTOVAL(0), src, INTTOVAL(0), INTTOVAL(FRAMES), INTTOVAL(0), INTTOVAL(3),
                                  INTTOVAL(256), INTTOVAL(-3)});
    x.m->drop(1);
  }
  state.SetItemsProcessed(state.iterations() * FRAMES);
}
BENCHMARK(BM_MixStereo16to32)->Unit(benchmark::kMillisecond);

void BM_MixStereo32to16(benchmark::State& state) {
  Machine x;
  uint32_t src = x.buffer(FRAMES * 8), out = x.buffer(FRAMES * 4);
  for (auto _ : state) {
    x.call("bufMixStereo32to16", {out, INTTOVAL(0), src, INTTOVAL(0), INTTOVAL(FRAMES), INTTOVAL(256), INTTOVAL(0),
                                  INTTOVAL(256), INTTOVAL(0)});
    x.m->drop(1);
  }
  state.SetItemsProcessed(state.iterations() * FRAMES);
}
BENCHMARK(BM_MixStereo32to16)->Unit(benchmark::kMillisecond);

void BM_Compress(benchmark::State& state) {
  Machine x;
  uint32_t src = tone(x), acc = x.buffer(FRAMES * 8), out = x.buffer(FRAMES * 4);
  x.call("bufMixStereo16to32", {acc, INTTOVAL(0), src, INTTOVAL(0), INTTOVAL(FRAMES), INTTOVAL(512), INTTOVAL(0),
                                INTTOVAL(512), INTTOVAL(0)});
  x.m->drop(1);
  x.call("compressorNew", {floatword(-20), floatword(0.25f), floatword(0.01f), floatword(0.2f), INTTOVAL(44100),
                           floatword(6), floatword(4), INTTOVAL(static_cast<int>(state.range(0))), NIL,
                           INTTOVAL(static_cast<int>(state.range(1)))});
  uint32_t comp = x.m->get(0);
  for (auto _ : state) {
    x.call("bufStereoCompressor32to16", {out, INTTOVAL(0), acc, INTTOVAL(0), INTTOVAL(FRAMES), comp});
    x.m->drop(1);
  }
  state.SetItemsProcessed(state.iterations() * FRAMES);
}
// (window shift, flags): average, peak and RMS levels over 256 frames.
BENCHMARK(BM_Compress)->Args({8, 0})->Args({8, 2})->Args({8, 8})->Unit(benchmark::kMillisecond);

}  // namespace
