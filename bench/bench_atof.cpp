// The float reader of literals and atof (nyd_atof) over 1,000,000 texts:
//   Literals: what programs write, 1 to 3 digits, a point and 1 to 6
//     decimals ("12.375");
//   FtoaTexts: what ftoa prints ("%f") for floats from 8 to the largest,
//     their exponents evenly spread (up to 46 bytes).
// One pass each (Iterations(1)), so that bench/atof.sh can count the
// reader's instructions with callgrind; the counter is the time per text.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "lexhelpers.h"

namespace {

constexpr int COUNT = 1000000;

uint64_t next(uint64_t& x) {
  x ^= x << 13;
  x ^= x >> 7;
  x ^= x << 17;
  return x;
}

// The texts one after another, each ended by its zero.
struct Texts {
  std::string bytes;
  std::vector<size_t> starts;
  void add(const char* s) {
    starts.push_back(bytes.size());
    bytes.append(s);
    bytes.push_back('\0');
  }
};

// COUNT texts, each written by format from a number of the generator.
Texts make(uint64_t seed, void (*format)(uint64_t r, char* text, size_t size)) {
  Texts t;
  uint64_t x = seed;
  char text[64];
  for (int i = 0; i < COUNT; i++) {
    format(next(x), text, sizeof text);
    t.add(text);
  }
  return t;
}

void literal(uint64_t r, char* text, size_t size) {
  int decimals = 1 + static_cast<int>(r % 6);
  uint64_t scale = 1;
  for (int d = 0; d < decimals; d++) scale *= 10;
  uint64_t whole = (r >> 8) % 1000, fraction = (r >> 20) % scale;
  snprintf(text, size, "%llu.%0*llu", static_cast<unsigned long long>(whole), decimals,
           static_cast<unsigned long long>(fraction));
}

// exponents 3 to 127 (8 to the largest), a random word's mantissa
void printed(uint64_t r, char* text, size_t size) {
  uint32_t bits = static_cast<uint32_t>(130 + r % 125) << 23 | (static_cast<uint32_t>(r >> 16) & 0x7FFFFEu);
  float f;
  memcpy(&f, &bits, sizeof f);
  snprintf(text, size, "%f", static_cast<double>(f));
}

void readall(benchmark::State& state, const Texts& t) {
  for (auto _ : state) {
    uint32_t sum = 0;
    for (size_t start : t.starts) {
      float f = nyd_atof(t.bytes.data() + start);
      uint32_t bits;
      memcpy(&bits, &f, sizeof bits);
      sum ^= bits;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.counters["per_text"] =
      benchmark::Counter(static_cast<double>(t.starts.size()), benchmark::Counter::kIsIterationInvariantRate |
                                                                  benchmark::Counter::kInvert);
}

void BM_AtofLiterals(benchmark::State& state) {
  static const Texts t = make(1, literal);
  readall(state, t);
}
BENCHMARK(BM_AtofLiterals)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_AtofFtoaTexts(benchmark::State& state) {
  static const Texts t = make(2, printed);
  readall(state, t);
}
BENCHMARK(BM_AtofFtoaTexts)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
