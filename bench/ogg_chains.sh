#!/bin/sh
# The Ogg decoder on whole files and on chained streams, on one or more
# nydcon: wall time, CPU time (user + system) and peak resident size
# (/usr/bin/time -v) of a whole run (the stream loaded, oggCreate, and
# every frame read unless the case says "open") for
# - song-open, song-read: a 5-minute stereo 44100 Hz song (SONG seconds,
#   300 by default; oggenc at its default quality from sox's chords and
#   noise);
# - hour-open, hour-read: an hour of mono 44100 Hz (HOUR seconds, 3600 by
#   default; 0 leaves these cases out: oggenc takes a minute over it);
# - sounds: 300 oggCreate, reads to the end and oggDestroy of a sound of
#   1 s (stereo 44100 Hz, the song's first second);
# - tiny-links: TINY links (16000 by default) of 8 frames each (mono,
#   8000 Hz, oggenc at quality -1 from 1 ms of tone; 39 MB);
# - starts: one link whose Vorbis start page is followed by the start pages
#   of STARTS other streams (640000 by default; 23 MB), one 8-byte packet
#   each;
# - reopen: 3000 oggCreate and oggDestroy of a stream whose middle link has
#   its headers alone (what each open keeps shows in the peak).
# The streams are made with sox and oggenc (tests/ogg_links.sh) and
# scripts/oggshapes.py. The frames counted (and read) are printed beside.
# Usage: bench/ogg_chains.sh path/to/nydcon [more nydcon to compare...]
set -e
[ $# -ge 1 ] || { echo "usage: ogg_chains.sh path/to/nydcon..." >&2; exit 2; }
SONG=${SONG:-300}
HOUR=${HOUR:-3600}
TINY=${TINY:-16000}
STARTS=${STARTS:-640000}
HERE=$(cd "$(dirname "$0")" && pwd)
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

sh "$HERE/../tests/ogg_links.sh" "$WORK/links" >/dev/null
python3 "$HERE/../scripts/oggshapes.py" "$WORK/links" "$WORK" "$TINY" many-tiny headers-only-between
python3 "$HERE/../scripts/oggshapes.py" "$WORK/links" "$WORK" "$STARTS" many-starts
# A song: a chord of four plucked strings every 2 s, over a little noise.
chord() {  # file, four notes
  sox -V1 -R -r 44100 -c 5 -n -c 2 -b 16 "$1" synth 2 pl "$2" pl "$3" pl "$4" pl "$5" pinknoise \
    remix 1v0.3,2v0.3,3v0.2,5v0.1 2v0.2,3v0.3,4v0.3,5v0.1
}
chord "$WORK/chord0.wav" C3 E3 G3 C4
chord "$WORK/chord1.wav" A2 E3 A3 C4
chord "$WORK/chord2.wav" F2 C3 F3 A3
chord "$WORK/chord3.wav" G2 D3 G3 B3
sox -V1 "$WORK"/chord?.wav "$WORK/bar.wav"
sox -V1 "$WORK/bar.wav" "$WORK/song.wav" repeat $((SONG / 8)) trim 0 "$SONG"
oggenc -Q -o "$WORK/song.ogg" "$WORK/song.wav"
sox -V1 "$WORK/song.wav" "$WORK/sound.wav" trim 0 1
oggenc -Q -o "$WORK/sound.ogg" "$WORK/sound.wav"
rm "$WORK"/*.wav
if [ "$HOUR" -gt 0 ]; then
  sox -V1 -R -r 44100 -c 2 -n -c 1 -b 16 -t wav - synth "$HOUR" sine 220-880 pinknoise remix 1v0.3,2v0.1 |
    oggenc -Q -o "$WORK/hour.ogg" -
fi

# A root whose boot.nyd opens the stream named and reads it to the end,
# opens it only ("open"), or opens and destroys it n times, reading it to
# the end each time when a third argument says "read".
mkdir -p "$WORK/root"
cat >"$WORK/root/boot.nyd" <<'NYD'
fun drain d sum = let oggRead d 65536 -> s in if (strlen s) == 0 then sum else drain d sum + strlen s;;
fun again data n read =
  if n == 0 then 0
  else (oggDestroy let oggCreate data -> [d _ _ _] in (if read then drain d 0 else 0; d); again data n - 1 read);;
fun main args =
  let load hd args -> data in
  let hd tl args -> times in
  if times != nil && (strcmp times "open") != 0 then
    (again data atoi times (hd tl tl args) != nil; Secholn "reopened"; 0)
  else let oggCreate data -> [d c r n] in
  (
    Iecho c; Secho " "; Iecho r; Secho " frames "; Iecho n;
    if times != nil then (Secholn ""; 0)
    else (Secho " read "; Iecholn if c == -1 then 0 else (drain d 0) / (2 * c));
    0
  );;
NYD

run() {  # case, nydcon, stream, [times or "open"], ["read"]
  label=$(basename "$(dirname "$2")")
  printf "%-12s %-10s " "$1" "$label"
  cp "$3" "$WORK/root/stream.ogg"
  out=$(cd "$WORK/root" && NYD_HOME="$WORK/root" /usr/bin/time -v -o "$WORK/time" "$2" stream.ogg $4 $5 2>/dev/null | tail -1)
  awk -v out="$out" -F': ' '
    /User time/ { cpu += $2 } /System time/ { cpu += $2 }
    /Elapsed/ { n = split($2, t, ":"); wall = 0; for (i = 1; i <= n; i++) wall = wall * 60 + t[i] }
    /Maximum resident/ { peak = $2 / 1024 }
    END { printf "%9.2f %9.2f %9.1f   %s\n", wall, cpu, peak, out }' "$WORK/time"
}

printf "%-12s %-10s %9s %9s %9s   %s\n" case vm seconds cpu peak-MB result
for vm in "$@"; do
  run song-open "$vm" "$WORK/song.ogg" open
  run song-read "$vm" "$WORK/song.ogg"
  if [ "$HOUR" -gt 0 ]; then
    run hour-open "$vm" "$WORK/hour.ogg" open
    run hour-read "$vm" "$WORK/hour.ogg"
  fi
  run sounds "$vm" "$WORK/sound.ogg" 300 read
  run tiny-links "$vm" "$WORK/many-tiny.ogg"
  run starts "$vm" "$WORK/many-starts.ogg"
  run reopen "$vm" "$WORK/headers-only-between.ogg" 3000
done
