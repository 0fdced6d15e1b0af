#!/bin/sh
# The float reader's cost over 1,000,000 texts (bench/bench_atof.cpp): the
# machine instructions executed inside nyd_atof, counted by callgrind (they
# do not depend on what else the machine is doing), per benchmark and per
# text, then the time of one plain pass (ns per text, as noisy as the
# machine is loaded). Build nydbench with NYD_BENCH=ON (make bench).
# Usage: bench/atof.sh path/to/nydbench [more nydbench to compare...]
set -e
[ $# -ge 1 ] || { echo "usage: atof.sh path/to/nydbench..." >&2; exit 2; }
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

printf "%-30s %-18s %15s %10s %10s\n" nydbench benchmark instructions per-text ns/text
for bench in "$@"; do
  for name in BM_AtofLiterals BM_AtofFtoaTexts; do
    valgrind --tool=callgrind --toggle-collect='nyd_atof*' --callgrind-out-file="$WORK/out" \
      "$bench" --benchmark_filter="^$name/" >/dev/null 2>"$WORK/err"
    ir=$(sed -n 's/.*Collected : *\([0-9]*\).*/\1/p' "$WORK/err")
    ns=$("$bench" --benchmark_filter="^$name/" --benchmark_format=csv 2>/dev/null |
      awk -F, -v n="\"$name/iterations:1\"" '$1 == n { printf "%.1f", $NF * 1e9 }')
    printf "%-30s %-18s %15s %10.1f %10s\n" "$bench" "$name" "$ir" "$(echo "$ir" | awk '{ print $1 / 1000000 }')" "$ns"
  done
done
