// Big-integer multiplication and modular exponentiation. The operands come
// from a xorshift generator that bench/bignum_vs_python.py repeats, so the
// script can time Python's integers on the very same numbers.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bignum.h"

namespace {

// `bits` bits from the generator, little-endian, top bit set; odd when asked.
Bignum* operand(uint64_t seed, int bits, bool odd) {
  uint64_t x = seed;
  std::vector<unsigned char> bytes(static_cast<size_t>(bits / 8));
  for (auto& b : bytes) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    b = static_cast<unsigned char>(x);
  }
  bytes.back() |= 0x80;
  if (odd) bytes[0] |= 1;
  return bignumFromBin(bytes.data(), static_cast<uint32_t>(bytes.size()), 0);
}

void BM_BignumMul(benchmark::State& state) {
  int bits = static_cast<int>(state.range(0));
  Bignum* a = operand(1, bits, false);
  Bignum* b = operand(2, bits, false);
  for (auto _ : state) {
    Bignum* p = bignumMul(a, b);
    benchmark::DoNotOptimize(p);
    bignumRelease(p);
  }
  bignumRelease(a);
  bignumRelease(b);
}
BENCHMARK(BM_BignumMul)->Arg(1024)->Arg(4096)->Arg(16384);

void BM_BignumExpn(benchmark::State& state) {
  int bits = static_cast<int>(state.range(0));
  Bignum* b = operand(3, bits, false);
  Bignum* e = operand(4, bits, false);
  Bignum* m = operand(5, bits, true);
  for (auto _ : state) {
    Bignum* r = bignumExpN(b, e, m);
    benchmark::DoNotOptimize(r);
    bignumRelease(r);
  }
  bignumRelease(b);
  bignumRelease(e);
  bignumRelease(m);
}
BENCHMARK(BM_BignumExpn)->Arg(1024)->Arg(2048)->Unit(benchmark::kMicrosecond);

}  // namespace
