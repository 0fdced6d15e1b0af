// Interpreter benchmarks: hand-assembled bytecode run through Interpreter::go.
//   fib(32), two non-tail calls per call (compare: lua5.4 bench/lua_fib.lua);
//   a tail-recursive counting loop of 30 million passes;
//   a goto loop of plain instructions;
//   a loop that allocates a 2-slot table per pass.
// Counters: ns per instruction (as counted for the collector's pacing) and,
// where there are calls, ns per call.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bytecode.h"
#include "funrecord.h"
#include "interpreter.h"
#include "memory.h"
#include "terminal.h"
#include "util.h"

namespace {

// Bytes of a function, with forward jumps patched by label index.
struct Code {
  std::vector<uint8_t> b;
  std::vector<uint32_t> labels = std::vector<uint32_t>(8, 0);
  std::vector<std::pair<size_t, int>> fix;
  Code& op(int o) {
    b.push_back(static_cast<uint8_t>(o));
    return *this;
  }
  Code& op(int o, int byte) { return op(o).op(byte); }
  Code& jump(int o, int label) {
    op(o);
    fix.emplace_back(b.size(), label);
    b.insert(b.end(), 4, 0);
    return *this;
  }
  Code& word(int o, uint32_t v) {
    op(o);
    for (int i = 0; i < 4; i++) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
    return *this;
  }
  Code& label(int l) {
    labels[l] = static_cast<uint32_t>(b.size());
    return *this;
  }
  std::vector<uint8_t> bytes() {
    for (auto& f : fix)
      for (int i = 0; i < 4; i++) b[f.first + i] = static_cast<uint8_t>(labels[f.second] >> (8 * i));
    return b;
  }
};

struct Machine {
  Terminal term{0};
  Memory* m;
  Interpreter* in;
  Machine() {
    term.setmask(0);
    m = new Memory(&term, nullptr);
    m->start();
    in = m->util->interpreter;
  }
  ~Machine() {
    m->stop();
    delete m;
  }

  // A rooted function whose globals tuple holds its own reference (for the
  // recursive call through rglob.b 0). Answers the function value.
  uint32_t function(int arity, int nlocals, const std::vector<uint8_t>& code) {
    m->pushmallocClear(7);  // the reference
    uint32_t ref = VALTOPNT(m->get(0));
    m->addroot(ref);
    m->pushbinary(reinterpret_cast<const char*>(code.data()), static_cast<int>(code.size()));
    m->push(PNTTOVAL(ref));
    m->deftab(1);
    m->pushmallocClear(FUN_LENGTH);
    uint32_t rec = VALTOPNT(m->get(0));
    m->tabset(rec, FUN_NBARGS, INTTOVAL(arity));
    m->tabset(rec, FUN_NBLOCALS, INTTOVAL(nlocals));
    m->tabset(rec, FUN_BC, m->get(2));
    m->tabset(rec, FUN_GLOBALS, m->get(1));
    m->tabset(rec, FUN_REF, PNTTOVAL(ref));
    m->tabset(ref, 1, PNTTOVAL(rec));
    m->drop(4);
    return PNTTOVAL(rec);
  }

  uint32_t run(uint32_t f, std::initializer_list<uint32_t> args) {
    for (uint32_t a : args) m->push(a);
    m->push(f);
    if (in->go()) return NIL;
    return m->pull();
  }
};

void counters(benchmark::State& state, double instructions, double calls) {
  using C = benchmark::Counter;
  state.counters["instr"] = C(instructions, C::kIsIterationInvariantRate | C::kInvert);
  if (calls > 0) state.counters["call"] = C(calls, C::kIsIterationInvariantRate | C::kInvert);
}

// fib n = if n < 2 then n else fib (n - 1) + fib (n - 2)
void BM_Fib32(benchmark::State& state) {
  Machine vm;
  Code c;
  c.op(OPrlocb, 0).op(OPintb, 2).op(OPlt).jump(OPelse, 1).op(OPrlocb, 0).jump(OPgoto, 2);
  c.label(1).op(OPrlocb, 0).op(OPintb, 1).op(OPsub).op(OPrglobb, 0).op(OPexec);
  c.op(OPrlocb, 0).op(OPintb, 2).op(OPsub).op(OPrglobb, 0).op(OPexec).op(OPadd);
  c.label(2).op(OPret);
  uint32_t fib = vm.function(1, 1, c.bytes());
  for (auto _ : state) {
    uint32_t r = vm.run(fib, {INTTOVAL(32)});
    if (r != INTTOVAL(2178309)) state.SkipWithError("wrong fib(32)");
  }
  // fib(33) leaves of 7 instructions and fib(33) - 1 inner calls of 16 (the
  // first exec counted, the last ret not).
  const double leaves = 3524578, inner = leaves - 1;
  counters(state, 7 * leaves + 16 * inner, leaves + inner);
}
BENCHMARK(BM_Fib32)->Unit(benchmark::kMillisecond);

// loop n a = if n == 0 then a else loop (n - 1) (a + 1), 30 million passes.
void BM_TailLoop30M(benchmark::State& state) {
  Machine vm;
  Code c;
  c.op(OPrlocb, 0).op(OPintb, 0).op(OPeq).jump(OPelse, 1).op(OPrlocb, 1).jump(OPgoto, 2);
  c.label(1).op(OPrlocb, 0).op(OPintb, 1).op(OPsub).op(OPrlocb, 1).op(OPintb, 1).op(OPadd);
  c.op(OPrglobb, 0).op(OPexec);
  c.label(2).op(OPret);
  uint32_t loop = vm.function(2, 2, c.bytes());
  const int n = 30000000;
  for (auto _ : state) {
    uint32_t r = vm.run(loop, {INTTOVAL(n), INTTOVAL(0)});
    if (r != INTTOVAL(n)) state.SkipWithError("wrong loop result");
  }
  counters(state, 12.0 * n + 7, n + 1.0);
}
BENCHMARK(BM_TailLoop30M)->Unit(benchmark::kMillisecond);

// while n > 0 do n := n - 1, with goto: plain instructions only.
void BM_GotoLoop30M(benchmark::State& state) {
  Machine vm;
  Code c;
  c.label(0).op(OPrlocb, 0).jump(OPelse, 1).op(OPrlocb, 0).op(OPintb, 1).op(OPsub).op(OPslocb, 0).jump(OPgoto, 0);
  c.label(1).op(OPrlocb, 0).op(OPret);
  uint32_t loop = vm.function(1, 1, c.bytes());
  const int n = 30000000;
  for (auto _ : state) {
    uint32_t r = vm.run(loop, {INTTOVAL(n)});
    if (r != 0) state.SkipWithError("wrong loop result");
  }
  counters(state, 7.0 * n + 4, 0);
}
BENCHMARK(BM_GotoLoop30M)->Unit(benchmark::kMillisecond);

// A 2-slot table per pass, dropped at once: the allocator and the paced
// collector together. One million passes.
void BM_AllocLoop1M(benchmark::State& state) {
  Machine vm;
  Code c;
  c.label(0).op(OPrlocb, 0).jump(OPelse, 1).op(OPrlocb, 0).op(OPnil).op(OPdeftabb, 2).op(OPdrop);
  c.op(OPrlocb, 0).op(OPintb, 1).op(OPsub).op(OPslocb, 0).jump(OPgoto, 0);
  c.label(1).op(OPrlocb, 0).op(OPret);
  uint32_t loop = vm.function(1, 1, c.bytes());
  const int n = 1000000;
  for (auto _ : state) {
    uint32_t r = vm.run(loop, {INTTOVAL(n)});
    if (r != 0) state.SkipWithError("wrong loop result");
  }
  counters(state, 11.0 * n + 4, 0);
  state.counters["table"] = benchmark::Counter(n, benchmark::Counter::kIsIterationInvariantRate |
                                                      benchmark::Counter::kInvert);
}
BENCHMARK(BM_AllocLoop1M)->Unit(benchmark::kMillisecond);

}  // namespace
