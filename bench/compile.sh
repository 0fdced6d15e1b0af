#!/bin/sh
# Compile time of long programs: for each count (25,000, 50,000, 100,000 and
# 200,000 by default; COUNTS overrides), a boot.nyd of that many one-line
# functions "fun fK x = x + K;;" and a main that calls the last one, run by
# each nydcon given; best CPU time (user + system) of RUNS runs (3 by
# default) and the peak resident memory of that run. The compiler's
# messages go to /dev/null; the run of main is a single call.
# Usage: bench/compile.sh path/to/nydcon [more nydcon to compare...]
set -e
[ $# -ge 1 ] || { echo "usage: compile.sh path/to/nydcon..." >&2; exit 2; }
COUNTS=${COUNTS:-"25000 50000 100000 200000"}
RUNS=${RUNS:-3}
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

# "seconds kilobytes" (CPU time, peak resident) of a command; its status
# line goes to $WORK/status
measure() {
  if /usr/bin/time -f "%U %S %M" -o "$WORK/time" "$@" >/dev/null 2>"$WORK/err"; then echo ok >"$WORK/status"
  else echo failed >"$WORK/status"; fi
  tail -1 "$WORK/time" | awk '{ printf "%.2f %d", $1 + $2, $3 }'
}

label() { basename "$(dirname "$1")"; }

printf "%-10s %-10s %9s %9s\n" functions vm seconds peak-MB
for n in $COUNTS; do
  mkdir -p "$WORK/$n"
  awk -v n="$n" 'BEGIN {
    for (k = 1; k <= n; k++) printf "fun f%d x = x + %d;;\n", k, k
    printf "fun main args = Iecholn f%d 1; 0;;\n", n
  }' >"$WORK/$n/boot.nyd"
  for nyd in "$@"; do
    best=
    for r in $(seq "$RUNS"); do
      m=$(measure env NYD_HOME="$WORK/$n" "$nyd")
      secs=${m% *} kb=${m#* }
      if [ -z "$best" ] || awk -v a="$secs" -v b="$best" 'BEGIN { exit !(a < b) }'; then best=$secs peak=$kb; fi
      [ "$(cat "$WORK/status")" = ok ] || { best=failed; break; }
    done
    echo "$n $(label "$nyd") $best $peak" | awk '{ if ($3 == "failed") printf "%-10s %-10s %9s\n", $1, $2, $3;
      else printf "%-10s %-10s %9.2f %9.1f\n", $1, $2, $3, $4 / 1024 }'
  done
done
