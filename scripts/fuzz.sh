#!/bin/sh
# Builds every libFuzzer target (fuzz/fuzz_*.cpp) with clang and runs each
# for a bounded time (FUZZ_SECONDS, 60 by default), all at once, on a copy of
# its committed seed corpus (fuzz/corpus/<name without fuzz_>). Crashes are
# left in build/fuzz/artifacts.
set -e
cd "$(dirname "$0")/.."
SECONDS_EACH=${FUZZ_SECONDS:-60}
targets=$(ls fuzz/fuzz_*.cpp 2>/dev/null | sed 's#fuzz/##; s#\.cpp$##')
[ -n "$targets" ] || exit 0
CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DNYD_FUZZ=ON -DNYD_BENCH=OFF >/dev/null
ninja -C build/fuzz $targets
mkdir -p build/fuzz/artifacts
pids=""
for t in $targets; do
  seeds=fuzz/corpus/${t#fuzz_}
  work=build/fuzz/corpus-$t
  rm -rf "$work"; mkdir -p "$work"
  [ -d "$seeds" ] && cp -r "$seeds"/. "$work"/
  echo "==== fuzzing $t for ${SECONDS_EACH}s"
  build/fuzz/fuzz/$t -max_total_time="$SECONDS_EACH" -close_fd_mask=3 -rss_limit_mb=4096 \
    -artifact_prefix=build/fuzz/artifacts/$t- "$work" >build/fuzz/$t.log 2>&1 &
  pids="$pids $!"
done
status=0
for p in $pids; do wait $p || status=1; done
for t in $targets; do
  tail -n 3 build/fuzz/$t.log
done
if [ $status -ne 0 ]; then echo "a fuzzer found a failure (see build/fuzz/*.log)"; fi
exit $status
