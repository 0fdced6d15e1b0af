#!/bin/sh
# The cost per byte of natives that make a large string or buffer at every
# call, by the size of the piece: TOTAL bytes (200 MiB by default) handled
# in pieces of 64 KiB, 1 MiB and 16 MiB; each figure is the best of RUNS
# runs (3 by default), timed inside the program, and the ratio to the
# 64 KiB figure. The cost per byte should not grow with the piece.
# - copy: fileRead and fileWrite from one file to another;
# - read: fileRead alone;
# - load: load of a file of one piece;
# - bufNew, strcat: a new piece, or one made of two halves;
# - zip, unzip: a piece of text coded, or decoded (ZTOTAL bytes, 32 MiB);
# - oggRead: 30 s of Ogg Vorbis decoded in pieces, again and again
#   (ZTOTAL bytes of PCM);
# - adpProcess, mp3Process: a coded stream decoded in slices that give
#   pieces of PCM (ZTOTAL bytes of PCM);
# - adpeProcess, mp3eProcess, oggeProcess, sndtProcess: pieces of PCM
#   coded or stretched (ZTOTAL bytes of PCM);
# - bitmapToPng, bitmapToJpg, bitmapToGif: a bitmap of the piece's size
#   (noise), coded (ZTOTAL bytes of bitmap);
# - wordextr: one word as long as the piece, split off (ZTOTAL bytes).
# Beside each time, the minor page faults per MiB of the timed part (from
# /proc/self/stat; "-" where there is none, as under wine): a page of
# memory that the process takes from the system and touches costs one, so
# a native that fills a buffer of the C library as large as its result at
# every call faults 256 times per MiB or more.
# An executable named *.exe is nydwin, run under wine (scripts/wine-run.sh,
# WINEPREFIX by default build/wineprefix beside the executable's build).
# Usage: bench/chunks.sh path/to/nydcon [path/to/nydwin.exe...]
#   OPS="copy load" to choose the cases.
set -e
[ $# -ge 1 ] || { echo "usage: chunks.sh path/to/nydcon..." >&2; exit 2; }
HERE=$(cd "$(dirname "$0")" && pwd)
RUNS=${RUNS:-3}
TOTAL=${TOTAL:-209715200}
ZTOTAL=${ZTOTAL:-33554432}
OPS=${OPS:-copy read load bufNew strcat zip unzip oggRead adpProcess mp3Process adpeProcess mp3eProcess oggeProcess sndtProcess bitmapToPng bitmapToJpg bitmapToGif wordextr}
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
head -c "$TOTAL" /dev/urandom >"$WORK/src.bin"

# The best time in ms of RUNS runs of one case and the faults per MiB of
# that run; its root is $WORK/root.
best() {  # vm, op, chunk
  vm=$1; op=$2; chunk=$3
  total=$TOTAL
  case $op in copy|read|load|bufNew|strcat) ;; *) total=$ZTOTAL ;; esac
  root=$WORK/root
  rm -rf "$root"
  mkdir -p "$root"
  ln "$WORK/src.bin" "$root/src.bin"
  sed "s/\"OP\"/\"$op\"/;s/CHUNK/$chunk/;s/TOTAL/$total/" "$HERE/chunks/chunks.nyd" >"$root/boot.nyd"
  min=
  faults=
  i=0
  while [ $i -lt "$RUNS" ]; do
    case $vm in
      *.exe)
        cp "$vm" "$root/"
        prefix=${WINEPREFIX:-$(cd "$(dirname "$vm")" && pwd)/wineprefix}
        (cd "$root" && NYD_CONSOLE=1 "$HERE/../scripts/wine-run.sh" "$prefix" "$root/$(basename "$vm")" \
          >"$WORK/out" 2>/dev/null) || true ;;
      *) (cd "$root" && NYD_HOME="$root" "$vm" >"$WORK/out" 2>/dev/null) || true ;;
    esac
    ms=$(grep -E '^-?[0-9]+$' "$WORK/out" | sed -n 1p)
    n=$(grep -E '^-?[0-9]+$' "$WORK/out" | sed -n 2p)
    f=$(grep -E '^-?[0-9]+$' "$WORK/out" | sed -n 3p)
    [ -n "$ms" ] || { echo "failed -"; return; }
    if [ -z "$min" ] || [ "$ms" -lt "$min" ]; then
      min=$ms
      faults=$(echo "$f $n" | awk '{ if ($1 < 0 || $2 <= 0) print "-"; else printf "%.0f", $1 / ($2 / 1048576) }')
    fi
    i=$((i + 1))
  done
  echo "$min ${faults:--}"
}

printf "%-16s %-12s %9s %6s %9s %6s %6s %9s %6s %6s\n" vm case 64KiB-ms flt/M 1MiB-ms flt/M ratio 16MiB-ms flt/M ratio
for vm in "$@"; do
  vm=$(cd "$(dirname "$vm")" && pwd)/$(basename "$vm")
  name=$(basename "$(dirname "$vm")")/$(basename "$vm")
  for op in $OPS; do
    a=$(best "$vm" "$op" 65536)
    b=$(best "$vm" "$op" 1048576)
    c=$(best "$vm" "$op" 16777216)
    echo "$name $op $a $b $c" | awk '{ r1 = $3 > 0 ? $5 / $3 : 0; r2 = $3 > 0 ? $7 / $3 : 0;
      printf "%-16s %-12s %9s %6s %9s %6s %6.2f %9s %6s %6.2f\n", $1, $2, $3, $4, $5, $6, r1, $7, $8, r2 }'
  done
done
