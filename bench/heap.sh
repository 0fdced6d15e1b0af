#!/bin/sh
# The heap's reuse of freed space, on nydcon and Lua 5.4 side by side:
# - append: one string grown by appending pieces, the freed shorter copies
#   serving the longer ones: 8 MB by 4 KiB pieces (2048 appends) and 64 MB
#   by 256 KiB pieces (256 appends, the same bytes copied as the 8 MB
#   loop: by 4 KiB pieces 64 MB would copy half a terabyte); CPU time and
#   peak resident size;
# - churn: SECS seconds (60 by default) of mixed sizes (lists of small
#   cells, strings of 1 to 64 KiB, arrays) over a live set of about 50 MB;
#   peak resident size against the live size that each run reports (the
#   collector's live words after its last cycle; Lua's count after a full
#   collection).
# Usage: bench/heap.sh path/to/nydcon [more nydcon to compare...]
set -e
[ $# -ge 1 ] || { echo "usage: heap.sh path/to/nydcon..." >&2; exit 2; }
SECS=${SECS:-60}
HERE=$(cd "$(dirname "$0")" && pwd)
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

# "seconds kilobytes" (CPU time, peak resident) of a command, its output in $WORK/out
measure() {
  /usr/bin/time -f "%U %S %M" -o "$WORK/time" "$@" >"$WORK/out" 2>/dev/null || true
  # the last line: a failed run's status line comes first
  tail -1 "$WORK/time" | awk '{ printf "%.2f %d", $1 + $2, $3 }'
}

# a nydcon named by its directory (build/bench/nydcon: bench)
label() { basename "$(dirname "$1")"; }

# a Nydel program with its constants set, as boot.nyd of a fresh root
nydroot() {  # program, sed script
  d=$WORK/root$$
  rm -rf "$d"
  mkdir -p "$d"
  sed "$2" "$HERE/heap/$1.nyd" >"$d/boot.nyd"
  echo "$d"
}

printf "%-24s %-10s %9s %9s %10s\n" case vm seconds peak-MB live-MB
for spec in "2048 4096 8MB" "256 262144 64MB"; do
  set -- $spec "$@"
  n=$1 bytes=$2 name=$3
  shift 3
  for nyd in "$@"; do
    root=$(nydroot append "s/PIECES/$n/;s/BYTES/$bytes/")
    r=$(measure env NYD_HOME="$root" "$nyd")
    len=$(grep -E '^[0-9]+$' "$WORK/out" | head -1)
    echo "append-$name $(label "$nyd") $r $len" | awk '{ printf "%-24s %-10s %9.2f %9.1f %10s\n", $1, $2, $3, $4 / 1024, ($5 == "" ? "failed" : "-") }'
  done
  r=$(measure lua5.4 "$HERE/heap/append.lua" "$n" "$bytes")
  echo "append-$name lua5.4 $r" | awk '{ printf "%-24s %-10s %9.2f %9.1f %10s\n", $1, $2, $3, $4 / 1024, "-" }'
done
for nyd in "$@"; do
  root=$(nydroot churn "s/SECONDS/$SECS/")
  r=$(measure env NYD_HOME="$root" "$nyd")
  live=$(grep -E '^[0-9]+$' "$WORK/out" | sed -n 2p)
  echo "churn-${SECS}s $(label "$nyd") $r $live" | awk '{ printf "%-24s %-10s %9.2f %9.1f %10.1f  peak/live %.2f\n", $1, $2, $3, $4 / 1024, $5 / 1048576, $4 * 1024 / ($5 > 0 ? $5 : 1) }'
done
r=$(measure lua5.4 "$HERE/heap/churn.lua" "$SECS")
live=$(sed -n 2p "$WORK/out")
echo "churn-${SECS}s lua5.4 $r $live" | awk '{ printf "%-24s %-10s %9.2f %9.1f %10.1f  peak/live %.2f\n", $1, $2, $3, $4 / 1024, $5 / 1048576, $4 * 1024 / ($5 > 0 ? $5 : 1) }'
