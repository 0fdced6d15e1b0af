// Bitmap benchmarks on full-HD (1920 x 1080) bitmaps: the plain blit, the
// source-alpha blit, a 2x stretch onto the whole bitmap and a flat polygon
// covering it. Each reports `x_memcpy`: its time over the time of one memcpy
// of the same 8 MB measured in the same run, the memory-bandwidth limit.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "win_bitmap.h"

namespace {

constexpr int W = 1920, H = 1080;
constexpr size_t BYTES = (size_t)W * H * 4;

using Clock = std::chrono::steady_clock;

// The mean of many copies after a few warm-up ones (page faults and a cold
// cache excluded), as the bandwidth limit.
double memcpyns() {
  static double ns = [] {
    std::vector<unsigned char> a(BYTES, 1), b(BYTES, 2);
    for (int i = 0; i < 5; i++) memcpy(b.data(), a.data(), BYTES);
    const int n = 100;
    auto t0 = Clock::now();
    for (int i = 0; i < n; i++) {
      memcpy(b.data(), a.data(), BYTES);
      benchmark::DoNotOptimize(b.data());
      benchmark::ClobberMemory();
    }
    return std::chrono::duration<double, std::nano>(Clock::now() - t0).count() / n;
  }();
  return ns;
}

struct Pair {
  Nydbitmap dst{nullptr, W, H};
  Nydbitmap src{nullptr, W, H};
  Nydbitmap half{nullptr, W / 2, H / 2};
  Pair() {
    initcolortab();
    dst.erase(0x203040);
    src.erase(0x8090A0);
    half.erase(0x405060);
    // Varied alpha, so that the blend is not one constant case.
    for (int y = 0; y < H; y++)
      for (int x = 0; x < W; x++) src.row(y)[4 * x + 3] = (unsigned char)(x ^ y);
  }
};

template <class Op>
void timed(benchmark::State& state, Op op) {
  Pair p;
  auto t0 = Clock::now();
  for (auto _ : state) {
    op(p);
    benchmark::DoNotOptimize(p.dst.bits);
    benchmark::ClobberMemory();
  }
  double per = std::chrono::duration<double, std::nano>(Clock::now() - t0).count() / state.iterations();
  state.counters["x_memcpy"] = per / memcpyns();
  state.SetBytesProcessed(state.iterations() * (int64_t)BYTES);
}

void BM_Memcpy(benchmark::State& state) {
  std::vector<unsigned char> a(BYTES, 1), b(BYTES, 2);
  auto t0 = Clock::now();
  for (auto _ : state) {
    memcpy(b.data(), a.data(), BYTES);
    benchmark::DoNotOptimize(b.data());
    benchmark::ClobberMemory();
  }
  double per = std::chrono::duration<double, std::nano>(Clock::now() - t0).count() / state.iterations();
  state.counters["x_memcpy"] = per / memcpyns();
  state.SetBytesProcessed(state.iterations() * (int64_t)BYTES);
}
BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond);

void BM_BitmapBlit(benchmark::State& state) {
  timed(state, [](Pair& p) { p.dst.blit(0, 0, &p.src, 0, 0, W, H); });
}
BENCHMARK(BM_BitmapBlit)->Unit(benchmark::kMillisecond);

void BM_BitmapBlitAlpha(benchmark::State& state) {
  timed(state, [](Pair& p) { p.dst.blitalpha(0, 0, &p.src, 0, 0, W, H); });
}
BENCHMARK(BM_BitmapBlitAlpha)->Unit(benchmark::kMillisecond);

void BM_BitmapStretch(benchmark::State& state) {
  timed(state, [](Pair& p) { p.dst.stretch(0, 0, W, H, &p.half, 0, 0, W / 2, H / 2); });
}
BENCHMARK(BM_BitmapStretch)->Unit(benchmark::kMillisecond);

void BM_BitmapFlatPoly(benchmark::State& state) {
  Pointw quad[4] = {{0, 0, 1, 0, 0}, {0, H - 1, 1, 0, 0}, {W - 1, H - 1, 1, 0, 0}, {W - 1, 0, 1, 0, 0}};
  timed(state, [&quad](Pair& p) { p.dst.drawflatpoly(quad, 4, 0x112233); });
}
BENCHMARK(BM_BitmapFlatPoly)->Unit(benchmark::kMillisecond);

}  // namespace
