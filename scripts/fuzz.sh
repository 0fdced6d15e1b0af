#!/bin/sh
# Builds every libFuzzer target (fuzz/fuzz_*.cpp) with clang and runs each
# for a bounded time (FUZZ_SECONDS, 45 by default), as many at once as there
# are cores, on a copy of its committed seed corpus (fuzz/corpus/<name
# without fuzz_>) and the seeds that fuzz/seeds/<name without fuzz_>.sh
# makes. Crashes are left in build/fuzz/artifacts.
set -e
cd "$(dirname "$0")/.."
SECONDS_EACH=${FUZZ_SECONDS:-45}
export SECONDS_EACH
targets=$(ls fuzz/fuzz_*.cpp 2>/dev/null | sed 's#fuzz/##; s#\.cpp$##')
[ -n "$targets" ] || exit 0
CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DNYD_FUZZ=ON -DNYD_BENCH=OFF >/dev/null
ninja -C build/fuzz $targets
mkdir -p build/fuzz/artifacts
status=0
echo $targets | tr ' ' '\n' | xargs -P "$(nproc)" -n 1 sh scripts/fuzz-one.sh || status=1
for t in $targets; do
  tail -n 3 build/fuzz/$t.log
done
if [ $status -ne 0 ]; then echo "a fuzzer found a failure (see build/fuzz/*.log)"; fi
exit $status
