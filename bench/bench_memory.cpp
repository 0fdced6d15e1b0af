// Heap benchmarks: pushes, allocations (with their share of collection),
// the barrier, full collections and incremental steps.
#include <benchmark/benchmark.h>

#include "memory.h"
#include "terminal.h"

namespace {

struct Heap {
  Terminal term{0};
  Memory* m;
  Heap() {
    term.setmask(0);
    m = new Memory(&term, nullptr);
    m->start();
  }
  ~Heap() {
    m->stop();
    delete m;
  }
};

void BM_PushPop(benchmark::State& state) {
  Heap h;
  for (auto _ : state) {
    for (int i = 0; i < 64; i++) h.m->push(INTTOVAL(i));
    h.m->drop(64);
  }
  state.SetItemsProcessed(state.iterations() * 64);
}
BENCHMARK(BM_PushPop);

// A 3-slot table per item, dropped at once, with the interpreter's pacing of
// the collector (one step of `pace` budget every `pace` allocations here).
void BM_AllocTable3(benchmark::State& state) {
  Heap h;
  Memory* m = h.m;
  int count = 0;
  for (auto _ : state) {
    uint32_t t = m->malloc(3, TYPE_TAB);
    TABSETRAW(t, 0, NIL);
    TABSETRAW(t, 1, NIL);
    TABSETRAW(t, 2, NIL);
    benchmark::DoNotOptimize(t);
    if (++count >= m->countdown) {
      m->incGC(m->pace);
      m->countdown = m->pace;
      count = 0;
    }
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AllocTable3);

void BM_AllocShortString(benchmark::State& state) {
  Heap h;
  Memory* m = h.m;
  int count = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(m->storestring("hello world"));
    if (++count >= m->countdown) {
      m->incGC(m->pace);
      m->countdown = m->pace;
      count = 0;
    }
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AllocShortString);

void BM_TabsetBarrier(benchmark::State& state) {
  Heap h;
  Memory* m = h.m;
  m->pushmallocClear(16);
  uint32_t t = VALTOPNT(m->get(0));
  m->pushmallocClear(1);
  uint32_t ref = m->get(0);
  for (auto _ : state) {
    for (uint32_t i = 0; i < 16; i++) m->tabset(t, i, (i & 1) ? ref : INTTOVAL(i));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 16);
}
BENCHMARK(BM_TabsetBarrier);

// One million small live blocks: a list of 1M cells reachable from the stack.
void BM_FullGC1M(benchmark::State& state) {
  Heap h;
  Memory* m = h.m;
  m->push(NIL);
  for (int i = 0; i < 1000000; i++) {
    m->push(INTTOVAL(i));
    uint32_t* s = m->getslot(0);
    uint32_t tmp = s[0];
    s[0] = s[-1];
    s[-1] = tmp;  // [.. value, list]
    m->deftab(2);
  }
  m->fullGC();
  m->fullGC();
  for (auto _ : state) m->fullGC();
  state.counters["heap_words"] = m->getmemorytotal();
  state.counters["words_per_block"] = double(m->getmemorytotal()) / 1000000.0;
}
BENCHMARK(BM_FullGC1M)->Unit(benchmark::kMillisecond);

void BM_IncrementalStep(benchmark::State& state) {
  Heap h;
  Memory* m = h.m;
  for (int i = 0; i < 10000; i++) m->pushmallocClear(2);
  for (auto _ : state) m->incGC(0);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_IncrementalStep);

}  // namespace
