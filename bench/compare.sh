#!/bin/sh
# Times the whole-program benchmarks (bench/programs) on nydcon, Lua 5.4 and
# OCaml bytecode side by side: best wall time of RUNS runs (3 by default)
# and the peak resident memory of that run, with the ratios to Nydel.
# Usage: bench/compare.sh path/to/nydcon
set -e
NYD=${1:?usage: compare.sh path/to/nydcon}
RUNS=${RUNS:-3}
HERE=$(cd "$(dirname "$0")" && pwd)
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

# best "seconds kilobytes" of RUNS runs of a command
best() {
  b=""
  for _ in $(seq "$RUNS"); do
    r=$(/usr/bin/time -f "%e %M" "$@" 2>&1 >/dev/null | tail -n 1)
    if [ -z "$b" ] || [ "$(echo "$r $b" | awk '{print ($1 < $3)}')" = 1 ]; then b=$r; fi
  done
  echo "$b"
}

printf "%-7s %10s %10s %10s   %8s %8s   %9s %9s %9s\n" program nydel lua ocaml lua/nyd ocaml/nyd nyd-KB lua-KB ocaml-KB
for p in fib loop list trees; do
  mkdir -p "$WORK/$p"
  cp "$HERE/programs/$p.nyd" "$WORK/$p/boot.nyd"
  # compiled in the temporary folder, so that ocamlc leaves its .cmi and
  # .cmo there and not beside the sources
  cp "$HERE/programs/$p.ml" "$WORK/$p/$p.ml"
  (cd "$WORK/$p" && ocamlc -o "$p.byte" "$p.ml" 2>/dev/null)
  n=$(best env NYD_HOME="$WORK/$p" "$NYD")
  l=$(best lua5.4 "$HERE/programs/$p.lua")
  o=$(best ocamlrun "$WORK/$p/$p.byte")
  echo "$p $n $l $o" | awk '{ printf "%-7s %9.2fs %9.2fs %9.2fs   %8.2f %8.2f   %9d %9d %9d\n",
    $1, $2, $4, $6, $4 / $2, $6 / $2, $3, $5, $7 }'
done
