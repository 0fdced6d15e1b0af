#!/bin/sh
# Runs one fuzz target (built by scripts/fuzz.sh) for SECONDS_EACH seconds on
# a copy of its seed corpus and the seeds that fuzz/seeds/<name without
# fuzz_>.sh makes, when there is such a script. Exit status 0 when it found
# nothing.
t=$1
seeds=fuzz/corpus/${t#fuzz_}
work=build/fuzz/corpus-$t
rm -rf "$work"; mkdir -p "$work"
[ -d "$seeds" ] && cp -r "$seeds"/. "$work"/
make=fuzz/seeds/${t#fuzz_}.sh
if [ -f "$make" ] && ! sh "$make" "$work" >build/fuzz/seeds-$t.log 2>&1; then
  echo "$make made no seeds (see build/fuzz/seeds-$t.log)"
fi
echo "==== fuzzing $t for ${SECONDS_EACH}s"
# Leaks are failures too: what a refused input keeps adds up in a program.
exec build/fuzz/fuzz/$t -max_total_time="$SECONDS_EACH" -close_fd_mask=3 -rss_limit_mb=2048 -detect_leaks=1 \
  -artifact_prefix=build/fuzz/artifacts/$t- "$work" >build/fuzz/$t.log 2>&1
