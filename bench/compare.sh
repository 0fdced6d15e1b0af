#!/bin/sh
# Times the whole-program benchmarks (bench/programs) on nydcon, Lua 5.4 and
# OCaml bytecode side by side: best CPU time (user + system) of RUNS runs (5
# by default, the three languages interleaved) and the peak resident memory
# of that run, with the ratios to Nydel. With COUNT=1, also the machine
# instructions per call of each (valgrind), which unlike times do not depend
# on what else the machine is doing.
# Usage: bench/compare.sh path/to/nydcon
set -e
NYD=$(realpath "${1:?usage: compare.sh path/to/nydcon}")
RUNS=${RUNS:-5}
COUNT=${COUNT:-0}
HERE=$(cd "$(dirname "$0")" && pwd)
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

# The calls each program makes of its recursive functions (fib; loop; build
# and sum; make and check; grow; loop), for the instructions per call.
calls() {
  case $1 in
    fib) echo 7049155 ;;
    loop) echo 30000001 ;;
    list) echo 20000200 ;;
    trees) echo 5242840 ;;
    strings) echo 2000020 ;;
    closures) echo 3000001 ;;
  esac
}

# one "seconds kilobytes" measure of a command, its output dropped: CPU
# time to the microsecond (time(1) prints hundredths, too coarse for the
# shorter programs) and peak resident memory, by a small runner of our own
cat >"$WORK/cputime.c" <<'EOF'
#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <sys/resource.h>
#include <sys/wait.h>
extern char** environ;
int main(int argc, char** argv) {
  posix_spawn_file_actions_t fa;
  pid_t pid;
  int status;
  struct rusage ru;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  if (argc < 2 || posix_spawnp(&pid, argv[1], &fa, NULL, argv + 1, environ) != 0) return 1;
  if (wait4(pid, &status, 0, &ru) != pid) return 1;
  printf("%.6f %ld\n", ru.ru_utime.tv_sec + ru.ru_stime.tv_sec + (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6,
         ru.ru_maxrss);
  return 0;
}
EOF
cc -O2 -o "$WORK/cputime" "$WORK/cputime.c"
measure() {
  "$WORK/cputime" "$@"
}
# the better of two "seconds kilobytes"
better() {
  if [ -z "$1" ]; then echo "$2"; else echo "$1 $2" | awk '{ if ($3 < $1) print $3, $4; else print $1, $2 }'; fi
}
# machine instructions of a command
instructions() {
  valgrind --tool=cachegrind --cache-sim=no --trace-children=yes --cachegrind-out-file=/dev/null "$@" 2>&1 >/dev/null |
    grep 'I *refs' | tr -d ',' | awk '{ s += $NF } END { print s }'
}

printf "%-8s %9s %9s %9s  %7s %9s  %8s %8s %8s" program nydel lua ocaml lua/nyd ocaml/nyd nyd-KB lua-KB ocaml-KB
[ "$COUNT" = 1 ] && printf "   %9s %9s %9s" nyd-i/call lua-i/call ocaml-i/call
printf "\n"
for p in fib loop list trees strings closures; do
  mkdir -p "$WORK/$p"
  cp "$HERE/programs/$p.nyd" "$WORK/$p/boot.nyd"
  # compiled in the temporary folder, so that ocamlc leaves its .cmi and
  # .cmo there and not beside the sources
  cp "$HERE/programs/$p.ml" "$WORK/$p/$p.ml"
  (cd "$WORK/$p" && ocamlc -o "$p.byte" "$p.ml" 2>/dev/null)
  n="" l="" o=""
  for _ in $(seq "$RUNS"); do
    n=$(better "$n" "$(measure env NYD_HOME="$WORK/$p" "$NYD")")
    l=$(better "$l" "$(measure lua5.4 "$HERE/programs/$p.lua")")
    o=$(better "$o" "$(measure ocamlrun "$WORK/$p/$p.byte")")
  done
  echo "$p $n $l $o" | awk '{ printf "%-8s %8.3fs %8.3fs %8.3fs  %7.2f %9.2f  %8d %8d %8d",
    $1, $2, $4, $6, $4 / ($2 > 0 ? $2 : 0.000001), $6 / ($2 > 0 ? $2 : 0.000001), $3, $5, $7 }'
  if [ "$COUNT" = 1 ]; then
    c=$(calls "$p")
    ni=$(instructions env NYD_HOME="$WORK/$p" "$NYD")
    li=$(instructions lua5.4 "$HERE/programs/$p.lua")
    oi=$(instructions ocamlrun "$WORK/$p/$p.byte")
    echo "$ni $li $oi $c" | awk '{ printf "   %9.1f %9.1f %9.1f", $1 / $4, $2 / $4, $3 / $4 }'
  fi
  printf "\n"
done
