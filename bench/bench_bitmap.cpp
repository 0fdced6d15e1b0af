// Bitmap benchmarks on full-HD (1920 x 1080) bitmaps: the plain blit, the
// source-alpha blit, a 2x stretch onto the whole bitmap and a flat polygon
// covering it. Each reports `x_memcpy`: its time over the time of one memcpy
// of the same 8 MB measured in the same run, the memory-bandwidth limit.
// Then lines: a million lines 2^30 pixels long clipped to the bitmap, each
// showing 1920 of them, against a million lines of 1920 pixels inside.
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <random>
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

// A million lines per iteration, cycling through 1024 of them; ns_line is
// the time of one.
void lines(benchmark::State& state, const std::vector<std::array<int, 4>>& ends) {
  Pair p;
  const int64_t count = 1000000;
  auto t0 = Clock::now();
  for (auto _ : state) {
    for (int64_t i = 0; i < count; i++) {
      const auto& e = ends[i & 1023];
      p.dst.drawline(e[0], e[1], e[2], e[3], (int)i);
    }
    benchmark::DoNotOptimize(p.dst.bits);
    benchmark::ClobberMemory();
  }
  double per = std::chrono::duration<double, std::nano>(Clock::now() - t0).count() / state.iterations();
  state.counters["ns_line"] = per / count;
}

// Through points near the centre, slopes within +-1/2: 2^30 + 1 pixels
// long, of which the 1920 columns of the bitmap show one each.
void BM_BitmapLinesClipped(benchmark::State& state) {
  std::vector<std::array<int, 4>> ends;
  std::mt19937 rng(1);
  for (int i = 0; i < 1024; i++) {
    int cx = 940 + (int)(rng() % 41), cy = 520 + (int)(rng() % 41);
    int half = 1 << 29, rise = (int)(rng() % (1u << 29)) - (1 << 28);
    ends.push_back({cx - half, cy - rise, cx + half, cy + rise});
  }
  lines(state, ends);
}
BENCHMARK(BM_BitmapLinesClipped)->Unit(benchmark::kMillisecond);

// From the left column to the right one: 1920 pixels, all inside.
void BM_BitmapLinesInside(benchmark::State& state) {
  std::vector<std::array<int, 4>> ends;
  std::mt19937 rng(1);
  for (int i = 0; i < 1024; i++) ends.push_back({0, (int)(rng() % H), W - 1, (int)(rng() % H)});
  lines(state, ends);
}
BENCHMARK(BM_BitmapLinesInside)->Unit(benchmark::kMillisecond);

}  // namespace
