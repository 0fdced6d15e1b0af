#!/bin/sh
# Proof that a speed change changes nothing observable. For every
# whole-program benchmark and every tests/lang program (but those that need
# a peer), prints one line: the collector hash and step count that a nydcon
# built with -DNYD_GC_HASH=ON prints at exit, checksums of its standard
# output and of its standard error (which holds every "#GC" line: the
# traces are on), and its exit status. Two builds that print the same
# table stepped the collector at the same instructions, from the same
# states, over the same heap.
# Usage: bench/gcsame.sh path/to/nydcon > table
#        bench/gcsame.sh before/nydcon after/nydcon   (the lines that differ;
#        status 1 when any does)
set -e
if [ $# -eq 2 ]; then
  a=$(mktemp) b=$(mktemp)
  sh "$0" "$1" >"$a"
  sh "$0" "$2" >"$b"
  if diff "$a" "$b"; then echo "same: $(wc -l <"$a") programs"; s=0; else s=1; fi
  rm -f "$a" "$b"
  exit $s
fi
NYD=$(realpath "${1:?usage: gcsame.sh path/to/nydcon [path/to/other/nydcon]}")
HERE=$(cd "$(dirname "$0")" && pwd)
LANG_DIR=$HERE/../tests/lang
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

run() {  # name, source, args...
  name=$1; src=$2; shift 2
  dir=$WORK/$name
  mkdir -p "$dir"
  cp "$src" "$dir/boot.nyd"
  set +e
  (cd "$dir" && NYD_HOME="$dir" NYD_TRACE=1 timeout 120 "$NYD" "$@" >"$WORK/out" 2>"$WORK/err")
  status=$?
  set -e
  hash=$(grep '^#GCHASH ' "$WORK/err" | tail -n 1 | cut -d' ' -f2,3)
  [ -n "$hash" ] || hash="none none"
  out=$(sed "s|$dir|ROOT|g" "$WORK/out" | md5sum | cut -c1-12)
  err=$(grep -v '^#GCHASH ' "$WORK/err" | sed "s|$dir|ROOT|g" | md5sum | cut -c1-12)
  echo "$name $hash $out $err $status"
  rm -rf "$dir"
}

for p in "$HERE"/programs/*.nyd; do
  run "bench.$(basename "$p" .nyd)" "$p"
done
for t in "$LANG_DIR"/*.nyd; do
  grep -q '// *peer:\|\$PORT' "$t" && continue
  args=$(sed -n 's|^.*// *args: *||p' "$t" | head -n 1)
  # shellcheck disable=SC2086
  run "lang.$(basename "$t" .nyd)" "$t" $args
done
