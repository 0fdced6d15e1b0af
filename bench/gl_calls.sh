#!/bin/sh
# The cost of a GL native (bench/programs/gl_calls.nyd), on a private Xvfb
# with Mesa's software OpenGL:
# - the time in ms of 300,000 calls of glNormal3f and of 300,000 calls of
#   abs from the same loop, and their ratio: the best of three rounds, each
#   timing ten such loops (as noisy as the machine is loaded; the best round
#   is the least disturbed);
# - nydx only: the system calls per GL native (strace -c -f), those of a run
#   making 200,000 calls of glNormal3f less those of a run making none, over
#   200,000, with the getpid calls among them apart.
# A nydwin.exe is timed under wine with its X11 graphics driver, in a prefix
# of its own beside it (made on first use); strace tells nothing there.
# Build nydx with NYD_BENCH=ON (make bench); scripts/install-deps.sh bench
# installs strace.
# Usage: bench/gl_calls.sh path/to/nydx [more nydx or nydwin.exe...]
set -e
[ $# -ge 1 ] || { echo "usage: gl_calls.sh path/to/nydx [more nydx or nydwin.exe...]" >&2; exit 2; }
HERE=$(cd "$(dirname "$0")" && pwd)
SCRIPTS="$HERE/../scripts"
CALLS=200000
WORK=$(mktemp -d)
PREFIXES=""
cleanup() {
  for p in $PREFIXES; do sh "$SCRIPTS/wine-stop.sh" "$p"; done
  sh "$SCRIPTS/xvfb-stop.sh" "$WORK/x"
  rm -rf "$WORK"
}
trap cleanup EXIT
sh "$SCRIPTS/xvfb-start.sh" "$WORK/x" >/dev/null

# runs executable $1 on the program with the arguments after it, in a root
# of its own, under strace -c when TRACE names its summary file; its output
# in $WORK/out
run() {
  exe=$(realpath "$1")
  shift
  root="$WORK/root"
  rm -rf "$root"
  mkdir -p "$root"
  cp "$HERE/programs/gl_calls.nyd" "$root/boot.nyd"
  case $exe in
    *.exe)
      # nydwin's root is its own directory
      ln "$exe" "$root/" 2>/dev/null || cp "$exe" "$root/"
      prefix="$(dirname "$exe")/wineprefix-glbench"
      case " $PREFIXES " in *" $prefix "*) ;; *) PREFIXES="$PREFIXES $prefix" ;; esac
      (cd "$root" && NYD_CONSOLE=1 sh "$SCRIPTS/xrun.sh" "$WORK/x" env NYD_WINEDRIVER=x11 \
        sh "$SCRIPTS/wine-run.sh" "$prefix" "$root/$(basename "$exe")" "$@" </dev/null >"$WORK/out" 2>/dev/null) || true
      ;;
    *)
      NYD_HOME="$root" sh "$SCRIPTS/xrun.sh" "$WORK/x" ${TRACE:+strace -c -f -o "$TRACE"} "$exe" "$@" \
        </dev/null >"$WORK/out" 2>/dev/null || true
      ;;
  esac
}

# the smallest time of one loop among the lines "$1 MS LOOPS" of $WORK/out
best() { awk -v n="$1" '$1 == n && $3 > 0 { t = $2 / $3; if (b == "" || t < b) b = t } END { if (b != "") printf "%.1f", b }' "$WORK/out"; }

# field $1 of "total getpid" (system calls of a strace -c summary), of the
# run with CALLS natives less that of the run with none, per native
syscalls() { awk '$NF == "total" { t = $4 } $NF == "getpid" { g = $4 } END { print t + 0, g + 0 }' "$1"; }
pernative() {
  a=$(syscalls "$WORK/none" | cut -d" " -f"$1")
  b=$(syscalls "$WORK/many" | cut -d" " -f"$1")
  awk -v a="$a" -v b="$b" -v n=$CALLS 'BEGIN { printf "%.3f", (b - a) / n }'
}

printf "%-40s %12s %8s %7s %18s %14s\n" executable glNormal3f-ms abs-ms ratio syscalls/native getpid/native
for exe in "$@"; do
  run "$exe"
  gl=$(best glNormal3f)
  ab=$(best abs)
  if [ -z "$gl" ] || [ -z "$ab" ] || ! grep -qx "context 1" "$WORK/out"; then
    echo "$exe: no times, or no GL context (output: $(cat "$WORK/out"))" >&2
    exit 1
  fi
  ratio=$(awk -v g="$gl" -v a="$ab" 'BEGIN { printf "%.1f", (a > 0 ? g / a : 0) }')
  per="-" pid="-"
  case $exe in
    *.exe) ;;
    *)
      TRACE="$WORK/none" run "$exe" -calls 0
      TRACE="$WORK/many" run "$exe" -calls $CALLS
      per=$(pernative 1)
      pid=$(pernative 2)
      ;;
  esac
  printf "%-40s %12s %8s %7s %18s %14s\n" "$exe" "$gl" "$ab" "$ratio" "$per" "$pid"
done
