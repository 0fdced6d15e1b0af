#!/bin/sh
# The Ogg decoder on chained streams, on one or more nydcon: wall time and
# peak resident size of a whole run (the stream loaded, oggCreate, every
# frame read) for
# - tiny-links: TINY links (16000 by default) of 8 frames each (mono,
#   8000 Hz, oggenc at quality -1 from 1 ms of tone; 39 MB);
# - starts: one link whose Vorbis start page is followed by the start pages
#   of STARTS other streams (640000 by default; 23 MB), one 8-byte packet
#   each;
# - reopen: 3000 oggCreate and oggDestroy of a stream whose middle link has
#   its headers alone (what each open keeps shows in the peak).
# The streams are made with sox and oggenc (tests/ogg_links.sh) and
# scripts/oggshapes.py. The frames counted and read are printed beside.
# Usage: bench/ogg_chains.sh path/to/nydcon [more nydcon to compare...]
set -e
[ $# -ge 1 ] || { echo "usage: ogg_chains.sh path/to/nydcon..." >&2; exit 2; }
TINY=${TINY:-16000}
STARTS=${STARTS:-640000}
HERE=$(cd "$(dirname "$0")" && pwd)
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

sh "$HERE/../tests/ogg_links.sh" "$WORK/links" >/dev/null
python3 "$HERE/../scripts/oggshapes.py" "$WORK/links" "$WORK" "$TINY" many-tiny headers-only-between
python3 "$HERE/../scripts/oggshapes.py" "$WORK/links" "$WORK" "$STARTS" many-starts

# A root whose boot.nyd opens the stream named and reads it to the end, or
# opens and destroys it n times.
mkdir -p "$WORK/root"
cat >"$WORK/root/boot.nyd" <<'EOF'
fun drain d sum = let oggRead d 65536 -> s in if (strlen s) == 0 then sum else drain d sum + strlen s;;
fun again data n = if n == 0 then 0 else (oggDestroy let oggCreate data -> [d _ _ _] in d; again data n - 1);;
fun main args =
  let load hd args -> data in
  let hd tl args -> times in
  if times != nil then (again data atoi times; Secholn "reopened"; 0)
  else let oggCreate data -> [d c r n] in
  (
    Iecho c; Secho " "; Iecho r; Secho " frames "; Iecho n; Secho " read ";
    Iecholn if c == -1 then 0 else (drain d 0) / (2 * c);
    0
  );;
EOF

run() {  # nydcon, stream, [times]
  cp "$2" "$WORK/root/stream.ogg"
  out=$(cd "$WORK/root" && NYD_HOME="$WORK/root" /usr/bin/time -f "%e %M" -o "$WORK/time" "$1" stream.ogg $3 2>/dev/null | tail -1)
  tail -1 "$WORK/time" | awk -v out="$out" '{ printf "%9.2f %9.1f   %s\n", $1, $2 / 1024, out }'
}

printf "%-12s %-10s %9s %9s   %s\n" case vm seconds peak-MB result
for vm in "$@"; do
  label=$(basename "$(dirname "$vm")")
  printf "%-12s %-10s " tiny-links "$label"; run "$vm" "$WORK/many-tiny.ogg"
  printf "%-12s %-10s " starts "$label"; run "$vm" "$WORK/many-starts.ogg"
  printf "%-12s %-10s " reopen "$label"; run "$vm" "$WORK/headers-only-between.ogg" 3000
done
