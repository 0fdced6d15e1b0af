#!/bin/sh
# What unzip makes of damage in real files (the program of
# tests/lang/unzip_damage.nyd, which measures texts that it makes): 100
# one-bit changes spread evenly over the zipped form of the first 17 kB of
# each file, counted as nil, other bytes or unchanged.
# Usage: bench/unzip_damage.sh path/to/nydcon FILE...
set -e
[ $# -ge 2 ] || { echo "usage: unzip_damage.sh EXE FILE..." >&2; exit 2; }
HERE=$(cd "$(dirname "$0")" && pwd)
exe=$1
shift
files=""
for f in "$@"; do files="$files $(realpath "$f")"; done
sh "$HERE/run_nyd.sh" "$exe" "$HERE/../tests/lang/unzip_damage.nyd" -files $files | grep "nil"
