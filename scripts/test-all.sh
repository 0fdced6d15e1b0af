#!/bin/sh
# Builds and tests the VM three ways: a normal build, the heap stress mode
# (a full collection before every allocation, freed blocks poisoned) and
# AddressSanitizer + UndefinedBehaviorSanitizer; then the tests where threads
# meet (nydmac's sound output) under ThreadSanitizer, and the fuzzers briefly.
# Then nydwin, cross-compiled with mingw-w64, and its tests under wine (a
# normal and a heap stress build, one private wine prefix and one
# persistent wineserver for both, ended on the way out).
# The display tests start their own Xvfb and stop it afterwards (a test
# fixture, see tests/CMakeLists.txt), so ctest alone runs them anywhere.
set -e
cd "$(dirname "$0")/.."
JOBS=$(nproc)
configure() {  # dir, extra cmake args
  dir=$1; shift
  cmake -S . -B "$dir" -G Ninja -DNYD_BENCH=OFF "$@" >/dev/null
}
# Warnings are errors here (the fuzz build, with another compiler, only warns).
configure build/normal -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNYD_WERROR=ON
configure build/stress -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNYD_GC_STRESS=ON -DNYD_WERROR=ON
configure build/asan -DCMAKE_BUILD_TYPE=Debug -DNYD_SANITIZE=ON -DNYD_GC_STRESS=ON -DNYD_WERROR=ON
configure build/tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNYD_TSAN=ON -DNYD_WERROR=ON

RETRY=
status=0
# The failed tests of every configuration, repeated at the very end: a CI
# log is often read from its tail, where the fuzzers' output would hide them.
FAILED=$(mktemp)
trap 'rm -f "$FAILED"' EXIT
failed() {  # name, dir
  status=1
  echo "$1:" >>"$FAILED"
  sed 's/^/    /' "$2/Testing/Temporary/LastTestsFailed.log" >>"$FAILED" 2>/dev/null || true
}
run() {  # name, dir, env...
  name=$1; dir=$2; shift 2
  echo "==== $name"
  ninja -C "$dir" -j "$JOBS"
  if ! env "$@" ctest --test-dir "$dir" -j "$JOBS" --output-on-failure --timeout 600 $RETRY; then failed "$name" "$dir"; fi
}
run normal build/normal
run stress build/stress NYD_GCSTRESS=1
run sanitizers build/asan ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1
echo "==== threads"
ninja -C build/tsan -j "$JOBS" mac_tests nydmac
if ! TSAN_OPTIONS=halt_on_error=1 ctest --test-dir build/tsan -j "$JOBS" --output-on-failure -R '^mac'; then
  failed threads build/tsan
fi
echo "==== windows"
WINEPREFIX_DIR=$PWD/build/wineprefix
trap 'for p in "" -sound -nodisplay; do scripts/wine-stop.sh "$WINEPREFIX_DIR$p"; done; rm -f "$FAILED"' EXIT
configure build/win -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
  -DNYD_WINEPREFIX="$WINEPREFIX_DIR"
configure build/winstress -DCMAKE_BUILD_TYPE=Release -DNYD_GC_STRESS=ON \
  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DNYD_WINEPREFIX="$WINEPREFIX_DIR"
# The prefix and the server, before ctest lists the tests through wine.
scripts/wine-run.sh "$WINEPREFIX_DIR" cmd /c exit </dev/null >/dev/null 2>&1
# A wine process now and then dies at start, before the test runs (no
# output at all): such a test gets one more try.
RETRY="--repeat until-pass:2"
run windows build/win
run windows-stress build/winstress NYD_GCSTRESS=1
RETRY=
if [ -x scripts/fuzz.sh ]; then scripts/fuzz.sh || { status=1; echo "fuzzers: see build/fuzz/*.log" >>"$FAILED"; }; fi
if [ $status -eq 0 ]; then echo "all configurations passed"; else echo "some configuration failed"; cat "$FAILED"; fi
exit $status
